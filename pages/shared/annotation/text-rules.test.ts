import { describe, expect, it } from 'vitest';

import { cornerFontSize, fontStyleOf, outlineColour, outlineWidth, wheelFontSize } from './text-rules';

describe('text looks and sizes', () => {
  it.each([
    ['#FFFFFF', '#000000'],
    ['#FFF200', '#000000'],
    ['#000000', '#ffffff'],
    ['#ED1C24', '#ffffff'],
    ['#C3C3C3', '#ffffff'],
    ['#EFE4B0FF', '#000000'],
    ['tomato', '#ffffff'],
  ])('a %s text is outlined in %s', (fill, want) => {
    expect(outlineColour(fill)).toBe(want);
  });

  it('outline width is max(3, round(size / 6)); the style joins bold and italic', () => {
    expect([8, 24, 27, 48, 200].map(outlineWidth)).toEqual([3, 4, 5, 8, 33]);
    expect([fontStyleOf(false, false), fontStyleOf(true, false), fontStyleOf(false, true), fontStyleOf(true, true)])
      .toEqual(['normal', 'bold', 'italic', 'bold italic']);
  });

  it.each([
    [24, true, 26],
    [24, false, 22],
    [8, false, 8],
    [200, true, 200],
    [190, true, 200],
  ])('a wheel notch on %i px (up: %s) gives %i', (size, up, want) => {
    expect(wheelFontSize(size, up)).toBe(want);
  });

  it('a corner drag scales the size with the distance to the fixed corner, within 8-200', () => {
    expect(cornerFontSize(24, 100, 200)).toBe(48);
    expect(cornerFontSize(24, 100, 10_000)).toBe(200);
    expect(cornerFontSize(24, 100, 1)).toBe(8);
    expect(cornerFontSize(24, 0.5, 100)).toBeNull();
  });
});
