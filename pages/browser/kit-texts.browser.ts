// The component kit's own texts (an empty field's placeholder, an empty list's prompt) are in
// the UI language on the settings page, where every pane's fields stand in the page at once.
import { describe, expect, it } from 'vitest';

import { screenshotDir, sharedHarness } from './harness';

const shots = screenshotDir('kit-texts');
const ENGLISH_DEFAULTS = ['Please Input', 'Please Select', 'No Data'];

describe('the kit\'s texts on the settings page in Chromium', () => {
  const h = sharedHarness(shots);

  it.each(['ru', 'ar', 'de', 'ja'])('shows none of its English defaults in %s', async (language) => {
    h.native.language = language;
    const page = await h.open('settings.html', { viewport: { width: 840, height: 620 } });
    await page.waitForFunction((lang) => document.documentElement.lang === lang && !!document.querySelector('[data-pane]'), language);
    await page.waitForSelector('input');
    const shown = await page.evaluate(() => [
      ...[...document.querySelectorAll('input, textarea')].map((e) => e.getAttribute('placeholder') ?? ''),
      ...[...document.querySelectorAll('.n-base-selection-placeholder, .n-input__placeholder')].map((e) => e.textContent?.trim() ?? ''),
    ]);
    expect(shown.length).toBeGreaterThan(0);
    expect(shown.filter((text) => ENGLISH_DEFAULTS.includes(text))).toEqual([]);
    await page.context().close();
    h.pages.length = 0;
    h.native.language = 'system';
  });
});
