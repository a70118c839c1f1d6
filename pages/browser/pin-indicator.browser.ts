// The pin's indicator in Chromium: whatever size the pin has shrunk to (a thumbnail of one
// line of text is 160 × 14), the message it shows stays inside the window.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { Harness } from './harness';

describe('pin indicator in Chromium', () => {
  const h = new Harness();
  beforeAll(() => h.start(), 180_000);
  afterAll(() => h.stop());

  it.each([
    [160, 14],
    [160, 24],
    [160, 46],
    [300, 200],
  ])('stays inside a %i × %i pin', async (width, height) => {
    // A pin from a selection whose picture cannot be loaded here keeps its empty window.
    const page = await h.open('pin.html?id=pin-1', { viewport: { width, height } });
    await page.waitForSelector('canvas.picture');
    await page.keyboard.press('3'); // mirror: the indicator says so
    await page.waitForFunction(() => getComputedStyle(document.querySelector('.indicator')!).opacity === '1');
    const box = await page.evaluate(() => document.querySelector('.indicator')!.getBoundingClientRect().toJSON());
    expect(box.top).toBeGreaterThanOrEqual(0);
    expect(box.left).toBeGreaterThanOrEqual(0);
    expect(box.bottom).toBeLessThanOrEqual(height);
    expect(box.right).toBeLessThanOrEqual(width);
    await page.context().close();
  });
});
