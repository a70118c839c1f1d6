// The settings page's side menu in Chromium at every UI font size of the size list: each
// English label keeps its words whole and the whole menu fits the window's default height.
// Screenshots go to VANTRIX_SCREENSHOT_DIR (or a temporary folder).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { describe, expect, it } from 'vitest';

import { screenshotDir, sharedHarness } from './harness';

const shots = screenshotDir('settings-nav');

describe('settings side menu in Chromium', () => {
  const h = sharedHarness(shots);

  it.each([12, 14, 16, 18, 20])('keeps every label\'s words whole and About in the window at %i px', async (size) => {
    h.native.answers.clear();
    h.native.answers.set('get_about', () => ({ name: 'Vantrix', version: '0.1.0', channel: 'stable', build_time: '' }));
    h.native.settings = { ...h.native.settings, ui_font_size: size };
    // The settings window's default size.
    const page = await h.open('settings.html', { viewport: { width: 840, height: 620 } });
    await page.waitForFunction((px) => getComputedStyle(document.body).fontSize === `${px}px`, size);
    await page.waitForSelector('[data-pane=about] .nav-label:has-text("About")');
    const broken = await page.evaluate(() => {
      const out: string[] = [];
      for (const label of document.querySelectorAll('.nav-label')) {
        const text = label.firstChild;
        if (!text || text.nodeType !== Node.TEXT_NODE) continue;
        const s = text.textContent ?? '';
        for (const m of s.matchAll(/\S+/g)) {
          const r = document.createRange();
          r.setStart(text, m.index!);
          r.setEnd(text, m.index! + m[0].length);
          // A word split over two lines has a box on each.
          if (r.getClientRects().length !== 1) out.push(m[0]);
        }
      }
      return out;
    });
    const about = await page.locator('[data-pane=about]').boundingBox();
    writeFileSync(join(shots, `nav-${size}.png`), await page.screenshot());
    expect(broken).toEqual([]);
    expect(about!.y + about!.height).toBeLessThanOrEqual(620);
  });
});
