import { describe, expect, it } from 'vitest';

import { LOGO_COLOURS, LOGO_PIECES, trayPreviewId } from './tray-logo';

describe('tray icon preview', () => {
  it.each([
    ['default', '05', true, '07'],
    ['default', '05', false, '07'],
    ['auto', '08', true, '01'],
    ['auto', '08', false, '02'],
    ['custom', '05', true, '05'],
    ['custom', '10', false, '10'],
    ['custom', '11', true, null],
    ['custom', 'toString', true, null],
    ['custom', '', true, null],
  ] as const)('%s with colour %s, light %s shows %s', (mode, colour, light, shown) => {
    expect(trayPreviewId(mode, colour, light)).toBe(shown);
  });

  it('every colouring fills all four pieces', () => {
    for (const fills of Object.values(LOGO_COLOURS)) {
      expect(fills).toHaveLength(LOGO_PIECES.length);
      for (const fill of fills) for (const c of fill) expect(c).toMatch(/^#[0-9A-F]{6}$/);
    }
  });
});
