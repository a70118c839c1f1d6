// The AI pane's cut-out model chooser in Chromium: switching, and a download with its
// progress events, answered by this test.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import { screenshotDir, sharedHarness } from './harness';

const shots = screenshotDir('cutout');

const LIST = [
  { id: 'u2netp', label: 'U2Net · 极速', size_text: '内置 · 4.6MB', bundled: true, downloaded: true },
  { id: 'isnet-general-use', label: 'ISNet · 高质量', size_text: '需下载 · 约 179MB', bundled: false, downloaded: false },
  { id: 'rmbg-14', label: 'RMBG-1.4 · 推荐', size_text: '内置 · 44MB', bundled: true, downloaded: true },
  { id: 'rmbg-20', label: 'RMBG-2.0 · 最新', size_text: '需下载 · 约 366MB', bundled: false, downloaded: false },
];

describe('cut-out model chooser in Chromium', () => {
  const h = sharedHarness(shots);
  const calls = (cmd: string) => h.native.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

  it('shows the not-available note while the native side has no cut-out', async () => {
    h.native.answers.clear();
    h.native.answers.set('list_cutout_models', () => { throw new Error('NOT_AVAILABLE:背景移除尚未提供'); });
    const page = await h.open('settings.html', { viewport: { width: 900, height: 600 } });
    await page.click('[data-pane=ai]');
    await page.waitForSelector('[data-testid=not-available]');
    expect(await page.locator('[data-testid=cutout-model] .n-base-selection--disabled').count()).toBe(1);
  });

  it('hides the model choice on a processor without AVX2', async () => {
    h.native.answers.clear();
    h.native.answers.set('list_cutout_models', () => LIST);
    h.native.answers.set('get_ai_capability', () => ({ avx2: false }));
    const page = await h.open('settings.html', { viewport: { width: 900, height: 600 } });
    await page.click('[data-pane=ai]');
    await page.waitForSelector('[data-testid=ai-unsupported]');
    expect(await page.$('[data-testid=cutout-model]')).toBeNull();
  });

  it('downloads a missing model with progress and selects it', async () => {
    h.native.answers.clear();
    let finish!: () => void;
    h.native.answers.set('list_cutout_models', () => LIST);
    h.native.answers.set('get_cutout_model', () => 'rmbg-14');
    h.native.answers.set('download_cutout_model', () => new Promise((r) => { finish = () => r(null); }));
    const page = await h.open('settings.html', { viewport: { width: 900, height: 600 } });
    await page.click('[data-pane=ai]');
    await page.waitForSelector('[data-testid=cutout-model]');
    expect(await page.textContent('[data-testid=cutout-model]')).toContain('RMBG-1.4 · Recommended');
    await page.click('[data-testid=cutout-model]');
    await page.click('.n-base-select-option:has-text("ISNet")');
    await page.waitForSelector('.n-dialog:has-text("Model Download Required")');
    await page.click('.n-dialog button:has-text("Download")');
    await page.waitForSelector('[data-testid=cutout-progress]');
    await h.broadcast('cutout_download_progress', { model: 'isnet-general-use', received: 52_428_800, total: 187_695_104 });
    await page.waitForSelector('[data-testid=cutout-progress]:has-text("Downloading 50.0MB / 179.0MB")');
    await shoot();
    finish();
    await page.waitForSelector('text=Download complete, switched: ISNet · High Quality');
    expect(await page.$('[data-testid=cutout-progress]')).toBeNull();
    expect(await page.textContent('[data-testid=cutout-model]')).toContain('ISNet · High Quality');
    expect(calls('download_cutout_model')).toEqual([{ model: 'isnet-general-use' }]);
    expect(calls('set_cutout_model')).toEqual([]);
    // The comparison names all four models; the downloaded one no longer asks for a download.
    await page.click('[data-testid=cutout-compare]');
    await page.waitForSelector('.n-dialog:has-text("AI Cutout Model Comparison")');
    expect(await page.locator('.n-dialog tr').count()).toBe(5);
    const cells = (row: number) => page.locator('.n-dialog tr').nth(row).locator('td').allTextContents();
    expect(await cells(2)).toEqual(['ISNet · High Quality', 'Download · ~179MB', 'High Quality', 'Daily use, quality first']);
    expect((await cells(4))[2]).toBe('Latest · Download');
    writeFileSync(join(shots, 'cutout-compare.png'), await page.screenshot());

    async function shoot() {
      writeFileSync(join(shots, 'cutout-download.png'), await page.screenshot());
    }
  });
});
