import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

import config, { pageEntries } from './vite.config';

describe('page entries', () => {
  it('a build for users carries every window page and no test page', () => {
    const entries = pageEntries({});
    expect(entries).toEqual(
      expect.arrayContaining(['index', 'annotator', 'editor', 'pin', 'settings', 'custom-shot', 'guide', 'notify-guide', 'disclaimer']),
    );
    expect(entries).not.toContain('annotate-harness');
    // Only the exact switch asks for test pages.
    expect(pageEntries({ VANTRIX_TEST_PAGES: '0' })).not.toContain('annotate-harness');
    expect(pageEntries({ VANTRIX_TEST_PAGES: '' })).not.toContain('annotate-harness');
  });

  it.skipIf(process.env.VANTRIX_TEST_PAGES === '1')('a plain build uses the entries for users', () => {
    const input = config.build?.rollupOptions?.input as Record<string, string>;
    expect(Object.keys(input).sort()).toEqual([...pageEntries({})].sort());
  });

  it('the test build adds the annotation harness', () => {
    const entries = pageEntries({ VANTRIX_TEST_PAGES: '1' });
    expect(entries).toContain('annotate-harness');
    expect(entries).toEqual(expect.arrayContaining(pageEntries({})));
    for (const p of entries) expect(existsSync(resolve(__dirname, `${p}.html`)), p).toBe(true);
  });
});
