// The notify-guide card at its window's size: its text keeps three whole lines, in a
// language whose glyphs stand higher as well, and its button's label is whole in languages
// whose label is long. In every language the text ends within those three lines: what is cut
// is what the card tells the user to do. Screenshots go to VANTRIX_SCREENSHOT_DIR (or a
// temporary folder).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import { supportedLanguages } from '../shared/i18n/languages';
import { screenshotDir, sharedHarness } from './harness';

const shots = screenshotDir('notify-guide');

describe('notify-guide card in Chromium', () => {
  const h = sharedHarness(shots);

  it.each(['en', 'ja', 'de', 'fr'])('shows three whole lines of its text and its whole button in %s', async (language) => {
    h.native.language = language;
    const page = await h.open('notify-guide.html', { viewport: { width: 396, height: 168 } });
    await page.waitForSelector('.body');
    await page.waitForFunction(() => (document.querySelector('.body')?.textContent ?? '').length > 0);
    const [height, lineHeight] = await page
      .locator('.body')
      .evaluate((e) => [e.getBoundingClientRect().height, parseFloat(getComputedStyle(e).lineHeight)]);
    expect(height).toBeGreaterThanOrEqual(3 * lineHeight);
    const card = await page.locator('.card').evaluate((e) => e.getBoundingClientRect().bottom);
    const button = await page.locator('.open').evaluate((e) => e.getBoundingClientRect().bottom);
    expect(button).toBeLessThanOrEqual(card);
    // The button's label stands on one line, whole.
    const label = await page.locator('.open').evaluate((e) => {
      const range = document.createRange();
      range.selectNodeContents(e);
      const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
      return { lines, fits: e.scrollWidth <= e.clientWidth };
    });
    expect(label).toEqual({ lines: 1, fits: true });
    writeFileSync(join(shots, `notify-guide-${language}.png`), await page.screenshot());
    await page.context().close();
    h.pages.length = 0;
    h.native.language = 'system';
  });

  it('ends its text within the three lines in every language', async () => {
    const cut: string[] = [];
    for (const language of supportedLanguages) {
      h.native.language = language;
      const page = await h.open('notify-guide.html', { viewport: { width: 396, height: 168 } });
      await page.waitForFunction(() => (document.querySelector('.body')?.textContent ?? '').length > 0);
      const [scroll, client] = await page.locator('.body').evaluate((e) => [e.scrollHeight, e.clientHeight]);
      if (scroll > client + 1) cut.push(`${language}: ${scroll} > ${client}`);
      await page.context().close();
      h.pages.length = 0;
    }
    h.native.language = 'system';
    expect(cut).toEqual([]);
  });
});
