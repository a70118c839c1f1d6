// The custom-shot page in Chromium at its window's size: both lists open inside the window,
// so the last choice and the size list's save button can be reached and clicked. Screenshots go
// to VANTRIX_SCREENSHOT_DIR (or a temporary folder).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { screenshotDir, sharedHarness } from './harness';

const shots = screenshotDir('custom-shot');
const WINDOW = { width: 468, height: 344 };

type Box = { top: number; bottom: number; left: number; right: number };

describe('custom-shot page in Chromium', () => {
  const h = sharedHarness(shots);

  async function open(): Promise<Page> {
    h.native.calls.length = 0;
    h.native.answers.clear();
    h.native.answers.set('custom_shot_screen_bounds', () => ({
      origin_x: 0, origin_y: 0, width: 3200, height: 1080, monitor: [1280, 80, 1280, 720],
    }));
    h.native.answers.set('get_custom_shot_prefs', () => ({
      pos_on: false, x: 0, y: 0, size_on: true, w: 777, h: 333, ratio_on: true, ratio: '16:9',
      delay_on: false, delay_sec: 0, custom_presets: [{ w: 500, h: 400 }],
    }));
    h.native.answers.set('custom_shot_ready', () => null);
    h.native.answers.set('set_custom_shot_prefs', () => null);
    h.native.answers.set('custom_shot_capture', () => null);
    const page = await h.open('custom-shot.html', { viewport: WINDOW });
    await page.waitForSelector('.footer .sizes');
    return page;
  }

  // The open list's box, and the box of each of its choices once scrolled into view.
  const menuBox = (page: Page) =>
    page.locator('.n-base-select-menu').evaluate((e): Box => e.getBoundingClientRect().toJSON());
  const inside = (inner: Box, outer: Box) =>
    inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5 && inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5;
  const screen: Box = { top: 0, left: 0, bottom: WINDOW.height, right: WINDOW.width };

  // Scrolls the open list with the wheel to its end (its options are made as they come into
  // view) and answers the last choice, checked to lie inside the list inside the window.
  async function scrolledToLast(page: Page, last: string) {
    // The list grows into place; its box is measured once it stands.
    await page.waitForFunction(() => {
      const menu = document.querySelector('.n-base-select-menu');
      return !!menu && !/transition-(enter|leave)/.test(menu.className);
    });
    const menu = await menuBox(page);
    expect(inside(menu, screen), JSON.stringify(menu)).toBe(true);
    const option = page.locator('.n-base-select-option', { hasText: last });
    await page.mouse.move((menu.left + menu.right) / 2, menu.top + 20);
    await expect.poll(async () => {
      await page.mouse.wheel(0, 200);
      return option.count();
    }).toBe(1);
    const box = await option.evaluate((e): Box => e.getBoundingClientRect().toJSON());
    expect(inside(box, menu), JSON.stringify(box)).toBe(true);
    return option;
  }

  it('opens the size list inside the window with its last choice and the save button in reach', async () => {
    const page = await open();
    await page.click('.footer .sizes');
    await page.waitForSelector('.n-base-select-menu');
    const last = await scrolledToLast(page, 'Current screen');
    const menu = await menuBox(page);
    expect(menu.bottom - menu.top).toBeLessThanOrEqual(WINDOW.height);
    const heights = await page.locator('.n-base-select-option').evaluateAll((es) => es.map((e) => e.getBoundingClientRect().height));
    expect(new Set(heights)).toEqual(new Set([36]));
    const save = page.locator('.n-base-select-menu__action button');
    const saveBox = await save.evaluate((e): Box => e.getBoundingClientRect().toJSON());
    expect(inside(saveBox, screen), JSON.stringify(saveBox)).toBe(true);
    writeFileSync(join(shots, 'custom-shot-sizes.png'), await page.screenshot());

    // A real click on the last choice: the current screen's monitor, its place switched on.
    await last.click();
    await page.click('.pill >> nth=1');
    await expect.poll(() => h.native.calls.find((c) => c.cmd === 'custom_shot_capture')?.args.prefs).toMatchObject({
      pos_on: true, x: 1280, y: 80, w: 1280, h: 720,
    });
  });

  it('opens the ratio list inside the window with every ratio in reach', async () => {
    const page = await open();
    await page.click('.ratio');
    await page.waitForSelector('.n-base-select-menu');
    const last = await scrolledToLast(page, 'Current ratio');
    writeFileSync(join(shots, 'custom-shot-ratios.png'), await page.screenshot());
    await last.click();
    await page.click('.pill >> nth=1');
    await expect.poll(() => h.native.calls.find((c) => c.cmd === 'custom_shot_capture')?.args.prefs).toMatchObject({
      ratio: 'custom',
    });
  });
});
