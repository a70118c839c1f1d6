import { describe, expect, it } from 'vitest';

import { colourText, copyPatch, loupePosition, nextFormat, pixelUnder, type ColourFormat, type PixelSource } from './loupe-math';

// A 4 × 3 capture whose pixel (x, y) has red x × 10, green y × 10, blue 7, in BGRA with a
// row padding of 8 bytes.
function capture(order: 'bgra' | 'rgba' = 'bgra'): PixelSource {
  const width = 4, height = 3, stride = width * 4 + 8;
  const bytes = new Uint8Array(stride * height).fill(99);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const o = y * stride + x * 4;
      const [r, g, b] = [x * 10, y * 10, 7];
      bytes.set(order === 'bgra' ? [b, g, r, 0] : [r, g, b, 0], o);
    }
  return { bytes, width, height, stride, order };
}

const cell = (out: Uint8ClampedArray, size: number, dx: number, dy: number) => [...out.slice((dy * size + dx) * 4, (dy * size + dx) * 4 + 4)];

describe('loupe patch', () => {
  it.each(['bgra', 'rgba'] as const)('copies %s pixels as opaque canvas colours around the centre', (order) => {
    const out = new Uint8ClampedArray(3 * 3 * 4);
    const centre = copyPatch(capture(order), 2, 1, 3, out);
    expect(centre).toEqual({ r: 20, g: 10, b: 7 });
    expect(cell(out, 3, 0, 0)).toEqual([10, 0, 7, 255]);
    expect(cell(out, 3, 2, 2)).toEqual([30, 20, 7, 255]);
  });

  it('cells beyond the capture corner stay transparent', () => {
    const out = new Uint8ClampedArray(15 * 15 * 4).fill(5);
    const centre = copyPatch(capture(), 0, 0, 15, out);
    expect(centre).toEqual({ r: 0, g: 0, b: 7 });
    expect(cell(out, 15, 6, 7)).toEqual([0, 0, 0, 0]);   // left of the capture
    expect(cell(out, 15, 7, 6)).toEqual([0, 0, 0, 0]);   // above it
    expect(cell(out, 15, 10, 9)).toEqual([30, 20, 7, 255]);
    expect(cell(out, 15, 11, 7)).toEqual([0, 0, 0, 0]);  // right of it
  });

  it.each([
    ['an even patch', { size: 4 }],
    ['a stride shorter than a row', { stride: 12 }],
    ['a target too small', { out: 10 }],
    ['a buffer shorter than its rows', { bytes: new Uint8Array(20) }],
  ])('refuses %s', (_, bad) => {
    const src = { ...capture(), ...bad } as PixelSource & { size?: number; out?: number };
    const size = src.size ?? 3;
    expect(() => copyPatch(src, 1, 1, size, new Uint8ClampedArray(src.out ?? size * size * 4))).toThrow('BGRA patch 参数无效');
  });

  it('the pixel under the pointer follows the stretch and stays inside the capture', () => {
    const cap = { width: 3840, height: 2160 }, view = { width: 1920, height: 1080 };
    expect(pixelUnder({ x: 100.3, y: 50 }, cap, view)).toEqual({ px: 201, py: 100 });
    expect(pixelUnder({ x: 1919.9, y: 1080 }, cap, view)).toEqual({ px: 3839, py: 2159 });
    expect(pixelUnder({ x: -3, y: 0 }, cap, view)).toEqual({ px: 0, py: 0 });
  });
});

describe('colour texts', () => {
  it.each([
    [{ r: 255, g: 0, b: 0 }, '#FF0000', 'rgb(255, 0, 0)', 'hsv(0, 100%, 100%)'],
    [{ r: 0, g: 128, b: 255 }, '#0080FF', 'rgb(0, 128, 255)', 'hsv(210, 100%, 100%)'],
    [{ r: 255, g: 0, b: 128 }, '#FF0080', 'rgb(255, 0, 128)', 'hsv(330, 100%, 100%)'],
    [{ r: 128, g: 128, b: 128 }, '#808080', 'rgb(128, 128, 128)', 'hsv(0, 0%, 50%)'],
    [{ r: 0, g: 0, b: 0 }, '#000000', 'rgb(0, 0, 0)', 'hsv(0, 0%, 0%)'],
    [{ r: 10, g: 200, b: 30 }, '#0AC81E', 'rgb(10, 200, 30)', 'hsv(126, 95%, 78%)'],
  ])('%o', (c, hex, rgb, hsv) => {
    expect([colourText(c, 'hex'), colourText(c, 'rgb'), colourText(c, 'hsv')]).toEqual([hex, rgb, hsv]);
  });

  it('no colour reads #------ in every format; Shift cycles hex, rgb, hsv', () => {
    expect(['hex', 'rgb', 'hsv'].map((f) => colourText(null, f as ColourFormat))).toEqual(['#------', '#------', '#------']);
    expect([nextFormat('hex'), nextFormat('rgb'), nextFormat('hsv')]).toEqual(['rgb', 'hsv', 'hex']);
  });
});

describe('loupe box position', () => {
  const view = { width: 1000, height: 800 };
  it.each([
    [{ x: 100, y: 100 }, { left: 118, top: 118 }],
    [{ x: 900, y: 100 }, { left: 700, top: 118 }],  // flips left near the right edge
    [{ x: 100, y: 600 }, { left: 118, top: 330 }],  // flips up near the bottom
    [{ x: 100, y: 200 }, { left: 118, top: 218 }],
    [{ x: 150, y: 100 }, { left: 168, top: 118 }],
    [{ x: 150, y: 250 }, { left: 168, top: 268 }],
  ])('%o', (p, want) => expect(loupePosition(p, view)).toEqual(want));

  it('never leaves the top-left margin on a small page', () => {
    expect(loupePosition({ x: 150, y: 200 }, { width: 300, height: 300 })).toEqual({ left: 4, top: 4 });
  });
});
