// The overlay page's texts as a user reads them: sizes, coordinates and colour values keep
// their left-to-right order in Arabic, and the Esc dialog and the key hints can be read in
// either theme.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { Harness, lowContrastTexts } from './harness';

const shots = process.env.VANTRIX_SCREENSHOT_DIR;

describe('overlay texts in Chromium', () => {
  const h = new Harness();
  beforeAll(() => h.start(), 180_000);
  afterAll(() => h.stop());
  afterEach(async () => {
    for (const p of h.pages) await p.context().close();
    h.pages.length = 0;
    h.native.language = 'system';
    h.native.settings.ui_theme = 'system';
  });

  const openOverlay = async (): Promise<Page> => {
    const page = await h.open('annotator.html', { viewport: { width: 900, height: 600 } });
    await page.waitForFunction(() => !!(window as any).__overlay);
    return page;
  };
  const setStore = (page: Page, fields: Record<string, unknown>) =>
    page.evaluate((f) => Object.assign((window as any).__overlay.store, f), fields);
  const shoot = async (page: Page, name: string) => {
    if (!shots) return;
    mkdirSync(shots, { recursive: true });
    await page.screenshot({ path: join(shots, `${name}.png`) });
  };

  // Whether `first` stands left of `second` in the text of the element, as drawn.
  const drawnInOrder = (page: Page, selector: string, first: string, second: string) =>
    page.evaluate(([sel, a, b]) => {
      const walker = document.createTreeWalker(document.querySelector(sel)!, NodeFilter.SHOW_TEXT);
      const left = (part: string) => {
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          const at = (n.textContent ?? '').indexOf(part);
          if (at < 0) continue;
          const r = document.createRange();
          r.setStart(n, at);
          r.setEnd(n, at + part.length);
          walker.currentNode = walker.root;
          return r.getBoundingClientRect().left;
        }
        throw new Error(`${part} is not in ${sel}`);
      };
      return left(a) < left(b);
    }, [selector, first, second] as const);

  it('keeps sizes, coordinates and colour values left to right in Arabic', async () => {
    h.native.language = 'ar';
    const page = await openOverlay();
    await page.waitForFunction(() => document.documentElement.dir === 'rtl');
    await setStore(page, {
      sizeHint: { show: true, text: '726 × 409', left: 120, top: 40 },
      loupe: { show: true, left: 400, top: 40, coord: '(726, 409)', hex: '#112233', text: 'rgb(17, 34, 51)' },
    });
    await page.waitForSelector('[data-part=loupe]', { state: 'visible' });
    for (const [selector, first, second] of [
      ['[data-part=size-hint]', '726', '409'],
      ['[data-part=loupe] .coord', '726', '409'],
      ['[data-part=loupe] .coord', '(', '726'],
      ['[data-part=loupe-text]', 'rgb', '17'],
      ['[data-part=loupe-text]', '17', '51'],
    ]) {
      expect(await drawnInOrder(page, selector, first, second), `${selector}: ${first} before ${second}`).toBe(true);
    }
    await shoot(page, 'overlay-ar-size-loupe');
  });

  it.each(['light', 'dark'])('the Esc dialog and the key hints can be read in the %s theme', async (theme) => {
    h.native.settings.ui_theme = theme;
    const page = await openOverlay();
    await setStore(page, { escConfirm: { show: true, dontAsk: false, center: { x: 0, y: 0 } } });
    await page.waitForSelector('[data-action=esc-cancel]');
    expect(await lowContrastTexts(page, '[data-part=esc-confirm]')).toEqual([]);
    await shoot(page, `overlay-esc-${theme}`);
    await setStore(page, { escConfirm: { show: false, dontAsk: false, center: { x: 0, y: 0 } } });
    await page.waitForSelector('[data-part=shortcut-hints]');
    expect(await lowContrastTexts(page, '[data-part=shortcut-hints]')).toEqual([]);
  });

  // The bars are fixed in place; they were taken for hidden, so the box sat under a bar in its
  // corner. It moves off a bar that comes there, and back once the bar has gone.
  it('the key hints keep clear of the option bar as it moves', async () => {
    const page = await openOverlay();
    const hints = () => page.evaluate(() => {
      const el = document.querySelector('[data-part=shortcut-hints]')!;
      const r = el.getBoundingClientRect();
      const b = document.getElementById('subbar')!.getBoundingClientRect();
      const apart = r.right + 6 < b.left || b.right + 6 < r.left || r.bottom + 6 < b.top || b.bottom + 6 < r.top;
      return { bottomLeft: Math.round(r.left) === 14 && r.bottom <= 600 - 14, apart, shown: getComputedStyle(el).visibility !== 'hidden' };
    });
    await setStore(page, {
      phase: 'annotate', showShortcutHints: true, tab: 'shot', selRect: { x: 300, y: 250, w: 200, h: 100 },
      showToolbar: true, toolbarPos: { left: 400, top: 360 }, showSubbar: true, subbarPos: { left: 500, top: 420 },
    });
    await page.waitForSelector('[data-part=shortcut-hints]');
    await expect.poll(hints).toEqual({ bottomLeft: true, apart: true, shown: true });
    await page.evaluate(() => { (window as any).__overlay.store.subbarPos = { left: 10, top: 500 }; });
    await expect.poll(hints).toEqual({ bottomLeft: false, apart: true, shown: true });
    await page.evaluate(() => { (window as any).__overlay.store.subbarPos = { left: 500, top: 420 }; });
    await expect.poll(hints).toEqual({ bottomLeft: true, apart: true, shown: true });
  });

  it('the settings page can be read in the dark theme', async () => {
    h.native.settings.ui_theme = 'dark';
    const page = await h.open('settings.html', { viewport: { width: 900, height: 600 } });
    await page.click('[data-pane=hotkey]');
    await page.waitForSelector('[data-testid=hotkey-restore]');
    expect(await lowContrastTexts(page, '#app')).toEqual([]);
    await shoot(page, 'settings-dark');
  });
});
