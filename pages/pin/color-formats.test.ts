import { describe, expect, it } from 'vitest';

import { alphaHex, colorRows, num, swatchTextColor } from './color-formats';

const rowsOf = (hex: string, alpha = 1) => Object.fromEntries(colorRows(hex, alpha).map((r) => [r.key, r]));

describe('colour notations', () => {
  it('lists the fifteen rows in order, eight of them basic', () => {
    const rows = colorRows('#336699', 1);
    expect(rows.map((r) => r.label)).toEqual([
      'HEX', 'HEX8', 'RGB', 'RGB01', 'RGBA', 'HSL', 'HSV', 'HSI',
      'CMYK', 'LAB', 'XYZ', 'Yxy', 'HLab', 'OKLCH', 'P3',
    ]);
    expect(rows.filter((r) => r.tier === 'base')).toHaveLength(8);
  });

  it('writes pure red in every notation', () => {
    const r = rowsOf('#ff0000');
    const copies = Object.fromEntries(Object.entries(r).map(([k, v]) => [k, v.copy]));
    expect(copies).toEqual({
      hex: '#FF0000',
      hex8: '#FF0000FF',
      rgb: 'rgb(255, 0, 0)',
      rgbn: '1, 0, 0',
      rgba: 'rgba(255, 0, 0, 1)',
      hsl: 'hsl(0, 100%, 50%)',
      hsv: 'hsv(0, 100%, 100%)',
      hsi: 'hsi(0, 100%, 33%)',
      cmyk: 'cmyk(0%, 100%, 100%, 0%)',
      lab: 'lab(53% 80 67)',
      xyz: 'xyz(41.25, 21.27, 1.93)',
      yxy: '21.27, 0.64, 0.33',
      hlab: '46.12, 78.94, 29.8',
      oklch: 'oklch(0.63 0.258 29)',
      p3: 'color(display-p3 0.918 0.2 0.139)',
    });
    expect(r.hsl.parts).toEqual(['0°', '100%', '50%']);
    expect(r.cmyk.parts).toEqual(['0', '100', '100', '0']);
    expect(r.hex.parts).toEqual(['#FF0000']);
  });

  it('gives black its degenerate values without dividing by zero', () => {
    const r = rowsOf('#000000');
    expect(r.cmyk.parts).toEqual(['0', '0', '0', '100']);
    expect(r.yxy.parts).toEqual(['0', '0', '0']);
    expect(r.hlab.parts).toEqual(['0', '0', '0']);
    expect(r.hsi.parts).toEqual(['0°', '0%', '0%']);
    expect(r.lab.copy).toBe('lab(0% 0 0)');
    expect(r.oklch.copy).toBe('oklch(0 0 0)');
  });

  it('follows the alpha', () => {
    const r = rowsOf('#123456', 0.5);
    expect(r.hex8.copy).toBe('#12345680');
    expect(r.rgba.parts.at(-1)).toBe('0.5');
    expect(alphaHex(0)).toBe('00');
    expect(alphaHex(2)).toBe('FF');
    expect(rowsOf('#123456', 0.333).rgba.copy).toBe('rgba(18, 52, 86, 0.33)');
  });

  it('reads greys, greens and blues the way their hues say', () => {
    expect(rowsOf('#808080').hsl.copy).toBe('hsl(0, 0%, 50%)');
    expect(rowsOf('#00ff00').hsv.copy).toBe('hsv(120, 100%, 100%)');
    expect(rowsOf('#0000ff').hsi.copy).toBe('hsi(240, 100%, 33%)');
    expect(rowsOf('#ffffff').p3.copy).toBe('color(display-p3 1 1 1)');
  });

  it('chooses readable swatch text and writes numbers shortest', () => {
    expect(swatchTextColor('#FFFFFF')).toBe('#1a1a1a');
    expect(swatchTextColor('#000000')).toBe('#ffffff');
    expect(num(-0)).toBe('0');
    expect(num(0.125)).toBe('0.125');
    expect(num(12)).toBe('12');
  });
});
