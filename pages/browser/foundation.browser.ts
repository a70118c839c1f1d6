// The page foundation in a real browser engine: pages mount under the strict content
// security policy, Arabic turns them right-to-left, the dark theme writes its variables,
// and a change made on one page reaches every other open page without a reload.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { Harness, rootVar } from './harness';

const shots = process.env.VANTRIX_SCREENSHOT_DIR;
const shoot = async (page: import('playwright-core').Page, name: string) => {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`) });
};

describe('page foundation in Chromium', () => {
  const h = new Harness();
  beforeAll(() => h.start());
  afterAll(() => h.stop());

  // One case per kind, so that a loaded machine's slow page starts do not add up to one limit.
  it.each(['annotator', 'editor', 'pin', 'settings', 'custom-shot', 'guide', 'notify-guide', 'disclaimer'])(
    'mounts the %s page under the content security policy',
    async (kind) => {
      const page = await h.open(`shared/testing/fixture.html?kind=${kind}`);
      await page.waitForSelector('#kit-button');
      expect(await page.textContent('#title')).toBe('Vantrix Settings');
      await page.context().close();
      h.pages.length = 0;
      expect(h.errors).toEqual([]);
    },
  );

  it('shows Arabic right-to-left, with texts as written', async () => {
    h.native.language = 'ar';
    const page = await h.open('shared/testing/fixture.html?kind=settings');
    await page.waitForSelector('#kit-button');
    expect(await page.evaluate(() => [document.documentElement.dir, document.documentElement.lang])).toEqual(['rtl', 'ar']);
    expect(await page.evaluate(() => getComputedStyle(document.getElementById('panel')!).direction)).toBe('rtl');
    expect(await page.textContent('#illegal')).toBe('لا يمكن أن يحتوي اسم الملف على \\ / : * ? " < > | أو أن ينتهي بنقطة أو مسافة');
    expect(await page.textContent('#count')).toBe('السجل (3)');
    await shoot(page, 'fixture-ar');
    await page.context().close();
    h.pages.length = 0;
    h.native.language = 'system';
  });

  it('writes the dark variables for the dark theme and for a dark web view under "system"', async () => {
    h.native.settings.ui_theme = 'dark';
    const page = await h.open('shared/testing/fixture.html?kind=editor');
    await page.waitForSelector('#kit-button');
    expect(await rootVar(page, '--bar-bg')).toBe('#161D2B');
    expect(await rootVar(page, 'color-scheme')).toBe('dark');
    await shoot(page, 'fixture-dark');
    h.native.settings.ui_theme = 'system';
    const followed = await h.open('shared/testing/fixture.html?kind=custom-shot', { colorScheme: 'dark' });
    await followed.waitForSelector('#kit-button');
    await followed.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue('--bar-bg').trim() === '#161D2B');
    await followed.emulateMedia({ colorScheme: 'light' });
    await followed.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue('--bar-bg').trim() === '#ffffff');
    for (const p of h.pages) await p.context().close();
    h.pages.length = 0;
  });

  it('follows a language, theme or font change made on another page without reloading', async () => {
    const a = await h.open('shared/testing/fixture.html?kind=settings');
    const b = await h.open('shared/testing/fixture.html?kind=editor');
    const c = await h.open('shared/testing/fixture.html?kind=annotator');
    for (const p of [a, b, c]) await p.waitForSelector('#kit-button');
    await b.evaluate(() => ((window as any).__loadedOnce = true));

    h.native.language = 'ar';
    h.native.settings = { ...h.native.settings, ui_theme: 'dark', ui_font_family: 'DejaVu Serif', ui_font_size: 20 };
    await h.broadcast('language-changed', 'ar');
    await h.broadcast('ui-theme-changed', 'dark');
    await h.broadcast('ui-font-changed', { family: 'DejaVu Serif', size: 20 });

    for (const p of [b, c]) {
      await p.waitForFunction(() => document.documentElement.dir === 'rtl');
    }
    // The settings page sets its own language and does not follow the event.
    expect(await a.evaluate(() => document.documentElement.dir)).toBe('ltr');
    for (const p of [a, b, c]) {
      await p.waitForFunction(() => getComputedStyle(document.documentElement).getPropertyValue('--bar-bg').trim() === '#161D2B');
      expect(await rootVar(p, '--ui-font-size')).toBe('20px');
      expect(await rootVar(p, '--ui-font-family')).toContain('"DejaVu Serif"');
    }
    expect(await b.evaluate(() => (window as any).__loadedOnce)).toBe(true);
    await shoot(b, 'fixture-after-change');
    expect(h.errors).toEqual([]);
  });

  it('the console page starts a capture and shows how it went', async () => {
    for (const p of h.pages) await p.context().close();
    h.pages.length = 0;
    h.native.language = 'ar'; // the console ignores language and theme
    h.native.settings.ui_theme = 'light';
    h.native.calls.length = 0;
    const page = await h.open('index.html');
    await page.waitForSelector('text=立即截图');
    expect(await page.title()).toBe('Vantrix 控制台');
    expect(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir])).toEqual(['zh-CN', '']);
    expect(await page.textContent('[data-testid=status]')).toBe('就绪');
    await page.click('text=立即截图');
    await page.waitForFunction(() => document.querySelector('[data-testid=status]')?.textContent !== '正在截图…');
    expect(await page.textContent('[data-testid=status]')).toBe('截图失败：unknown command start_capture');
    expect(h.native.calls.filter((c) => c.cmd !== 'start_capture')).toEqual([]);
    await shoot(page, 'console');
    expect(h.errors).toEqual([]);
  });
});
