// The loupe's arithmetic: which capture pixel lies under the pointer, the 15 × 15 patch
// around it, the colour texts and where the loupe box goes.
import type { Point } from '../selection/rect-rules';

export const PATCH = 15;        // capture pixels on each side
export const CELL = 12;         // CSS pixels a cell
export const LOUPE_PX = PATCH * CELL;
export const NO_COLOUR = '#------';
export const LOUPE_HINT = 'Press C to copy. Press Shift to switch format (HEX/RGB/HSV).';

export interface Rgb { r: number; g: number; b: number }
export type ColourFormat = 'hex' | 'rgb' | 'hsv';

export const nextFormat = (f: ColourFormat): ColourFormat => (f === 'hex' ? 'rgb' : f === 'rgb' ? 'hsv' : 'hex');

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

// The capture pixel under a CSS point: the viewport is stretched over the whole capture.
export function pixelUnder(p: Point, capture: { width: number; height: number }, view: { width: number; height: number }) {
  return {
    px: clamp(Math.round((p.x * capture.width) / view.width), 0, capture.width - 1),
    py: clamp(Math.round((p.y * capture.height) / view.height), 0, capture.height - 1),
  };
}

export interface PixelSource {
  bytes: Uint8Array;
  width: number;
  height: number;
  stride: number;
  order: 'bgra' | 'rgba';
}

// Copies the size × size patch centred on (cx, cy) into `out` as canvas RGBA: pixels of the
// capture become opaque, those outside it stay transparent black. Answers the centre colour.
export function copyPatch(src: PixelSource, cx: number, cy: number, size: number, out: Uint8ClampedArray): Rgb {
  const { bytes, width, height, stride } = src;
  if (!Number.isInteger(width) || !Number.isInteger(height) || width <= 0 || height <= 0 || stride < width * 4 ||
      !(size > 0 && size % 2 === 1) || out.length < size * size * 4 || bytes.length < stride * (height - 1) + width * 4)
    throw new Error('BGRA patch 参数无效');
  const [ri, bi] = src.order === 'bgra' ? [2, 0] : [0, 2];
  const half = (size - 1) / 2;
  out.fill(0, 0, size * size * 4);
  for (let dy = 0; dy < size; dy++) {
    const y = cy - half + dy;
    if (y < 0 || y >= height) continue;
    for (let dx = 0; dx < size; dx++) {
      const x = cx - half + dx;
      if (x < 0 || x >= width) continue;
      const s = y * stride + x * 4, d = (dy * size + dx) * 4;
      out[d] = bytes[s + ri];
      out[d + 1] = bytes[s + 1];
      out[d + 2] = bytes[s + bi];
      out[d + 3] = 255;
    }
  }
  const c = (half * size + half) * 4;
  return { r: out[c], g: out[c + 1], b: out[c + 2] };
}

const hex2 = (v: number) => v.toString(16).toUpperCase().padStart(2, '0');

export const hexOf = (c: Rgb | null): string => (c ? `#${hex2(c.r)}${hex2(c.g)}${hex2(c.b)}` : NO_COLOUR);

export function hsvOf(c: Rgb): { h: number; s: number; v: number } {
  const r = c.r / 255, g = c.g / 255, b = c.b / 255;
  const max = Math.max(r, g, b), chroma = max - Math.min(r, g, b);
  let h = 0;
  if (chroma > 0) {
    const sector = max === r ? (g - b) / chroma : max === g ? (b - r) / chroma + 2 : (r - g) / chroma + 4;
    h = Math.round(60 * sector);
    if (h < 0) h += 360;
  }
  return { h, s: max === 0 ? 0 : Math.round((chroma / max) * 100), v: Math.round(max * 100) };
}

export function colourText(c: Rgb | null, f: ColourFormat): string {
  if (!c) return NO_COLOUR;
  if (f === 'rgb') return `rgb(${c.r}, ${c.g}, ${c.b})`;
  if (f === 'hsv') {
    const { h, s, v } = hsvOf(c);
    return `hsv(${h}, ${s}%, ${v}%)`;
  }
  return hexOf(c);
}

// Right of and below the pointer, flipped to the other side near the page's edges.
export function loupePosition(p: Point, view: { width: number; height: number }): { left: number; top: number } {
  let left = p.x + 18, top = p.y + 18;
  if (left + 190 > view.width) left = p.x - 200;
  if (top + 260 > view.height) top = p.y - 270;
  return { left: Math.max(4, left), top: Math.max(4, top) };
}
