// A colour written in the fifteen notations of the colour card. Each row has its display
// parts (the card's columns) and the text a click copies.

export type Tier = 'base' | 'more';

export interface ColorRow {
  key: string;
  label: string;
  tier: Tier;
  parts: string[];
  copy: string;
}

// Halves round upward (toward +∞), as the card shows numbers.
const round = (v: number) => Math.floor(v + 0.5);
const round2 = (v: number) => round(v * 100) / 100;
const round3 = (v: number) => round(v * 1000) / 1000;

// Shortest decimal form without trailing zeros; negative zero is 0.
export function num(v: number): string {
  if (Object.is(v, -0) || v === 0) return '0';
  return String(v);
}

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export function parseHex(hex: string): Rgb {
  const h = hex.startsWith('#') ? hex.slice(1) : hex;
  const at = (i: number) => {
    const v = parseInt(h.slice(i, i + 2), 16);
    return Number.isNaN(v) ? 0 : v;
  };
  return { r: at(0), g: at(2), b: at(4) };
}

// Hue in 0..1 from the channel the maximum is (red first, then green).
function hue(r: number, g: number, b: number, max: number, d: number): number {
  if (d === 0) return 0;
  let h: number;
  if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return h / 6;
}

export function hsl({ r, g, b }: Rgb): [number, number, number] {
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const max = Math.max(R, G, B);
  const min = Math.min(R, G, B);
  const l = (max + min) / 2;
  const d = max - min;
  const s = d === 0 ? 0 : l > 0.5 ? d / (2 - max - min) : d / (max + min);
  return [round(hue(R, G, B, max, d) * 360), round(s * 100), round(l * 100)];
}

export function hsv({ r, g, b }: Rgb): [number, number, number] {
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const max = Math.max(R, G, B);
  const min = Math.min(R, G, B);
  const s = max === 0 ? 0 : (max - min) / max;
  return [round(hue(R, G, B, max, max - min) * 360), round(s * 100), round(max * 100)];
}

export function hsi({ r, g, b }: Rgb): [number, number, number] {
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const sum = R + G + B;
  const i = sum / 3;
  const s = sum === 0 ? 0 : 1 - Math.min(R, G, B) / i;
  const d = Math.sqrt((R - G) ** 2 + (R - B) * (G - B));
  let h = 0;
  if (d !== 0) {
    const theta = (Math.acos(Math.min(1, Math.max(-1, (0.5 * (R - G + (R - B))) / d))) * 180) / Math.PI;
    h = B <= G ? theta : 360 - theta;
  }
  return [round(h), round(s * 100), round(i * 100)];
}

export function cmyk({ r, g, b }: Rgb): [number, number, number, number] {
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const k = 1 - Math.max(R, G, B);
  if (k >= 1) return [0, 0, 0, 100];
  const c = (1 - R - k) / (1 - k);
  const m = (1 - G - k) / (1 - k);
  const y = (1 - B - k) / (1 - k);
  return [round(c * 100), round(m * 100), round(y * 100), round(k * 100)];
}

const srgbToLinear = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const linearToSrgb = (v: number) => (v <= 0.0031308 ? 12.92 * v : 1.055 * v ** (1 / 2.4) - 0.055);

function linear({ r, g, b }: Rgb): [number, number, number] {
  return [srgbToLinear(r / 255), srgbToLinear(g / 255), srgbToLinear(b / 255)];
}

// CIE XYZ (D65) on the 0-1 scale, by the sRGB definition's matrix.
export function xyz(c: Rgb): [number, number, number] {
  const [R, G, B] = linear(c);
  return [
    0.4124564 * R + 0.3575761 * G + 0.1804375 * B,
    0.2126729 * R + 0.7151522 * G + 0.072175 * B,
    0.0193339 * R + 0.119192 * G + 0.9503041 * B,
  ];
}

export function lab(c: Rgb): [number, number, number] {
  const [X, Y, Z] = xyz(c);
  const f = (t: number) => (t > 0.008856 ? Math.cbrt(t) : 7.787 * t + 16 / 116);
  const fx = f(X / 0.95047);
  const fy = f(Y / 1);
  const fz = f(Z / 1.08883);
  return [116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)];
}

export function yxy(c: Rgb): [number, number, number] {
  const [X, Y, Z] = xyz(c).map((v) => v * 100);
  const sum = X + Y + Z;
  if (sum === 0) return [0, 0, 0];
  return [Y, X / sum, Y / sum];
}

export function hunterLab(c: Rgb): [number, number, number] {
  const [X, Y, Z] = xyz(c).map((v) => v * 100);
  if (Y <= 0) return [0, 0, 0];
  const sy = Math.sqrt(Y);
  return [10 * sy, (17.5 * (1.02 * X - Y)) / sy, (7 * (Y - 0.847 * Z)) / sy];
}

// OKLCH from the published OKLab definition; hue in degrees within 0..360.
export function oklch(c: Rgb): [number, number, number] {
  const [R, G, B] = linear(c);
  const l = Math.cbrt(0.4122214708 * R + 0.5363325363 * G + 0.0514459929 * B);
  const m = Math.cbrt(0.2119034982 * R + 0.6806995451 * G + 0.1073969566 * B);
  const s = Math.cbrt(0.0883024619 * R + 0.2817188376 * G + 0.6299787005 * B);
  const L = 0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s;
  const a = 1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s;
  const bb = 0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s;
  let h = (Math.atan2(bb, a) * 180) / Math.PI;
  if (h < 0) h += 360;
  return [L, Math.sqrt(a * a + bb * bb), h];
}

// Display P3 channels (0-1, sRGB transfer) from XYZ by the published D65 matrix.
export function displayP3(c: Rgb): [number, number, number] {
  const [X, Y, Z] = xyz(c);
  const lin = [
    2.493496911941425 * X - 0.9313836179191239 * Y - 0.40271078445071684 * Z,
    -0.8294889695615747 * X + 1.7626640603183463 * Y + 0.023624685841943577 * Z,
    0.03584583024378447 * X - 0.07617238926804182 * Y + 0.9568845240076872 * Z,
  ];
  return lin.map((v) => linearToSrgb(Math.min(1, Math.max(0, v)))) as [number, number, number];
}

export function alphaHex(alpha: number): string {
  const a = round(Math.min(1, Math.max(0, alpha)) * 255);
  return a.toString(16).toUpperCase().padStart(2, '0');
}

export function colorRows(hex: string, alpha: number): ColorRow[] {
  const S = hex.toUpperCase();
  const c = parseHex(hex);
  const { r, g, b } = c;
  const [r1, g1, b1] = [r, g, b].map((v) => num(round3(v / 255)));
  const a2 = num(round2(alpha));
  const [h, s, l] = hsl(c).map(num);
  const [hv, sv, v] = hsv(c).map(num);
  const [hi, si, i] = hsi(c).map(num);
  const [cc, m, y, k] = cmyk(c).map(num);
  const [L, A, B] = lab(c).map((x) => num(round(x)));
  const [X, Y, Z] = xyz(c).map((x) => num(round2(x * 100)));
  const [yy, cx, cy] = yxy(c);
  const [HL, Ha, Hb] = hunterLab(c).map((x) => num(round2(x)));
  const [oL, oC, oh] = oklch(c);
  const [pr, pg, pb] = displayP3(c).map((x) => num(round3(x)));
  const aa = alphaHex(alpha);
  const n = num;
  const row = (key: string, label: string, tier: Tier, parts: string[], copy: string): ColorRow => ({ key, label, tier, parts, copy });
  return [
    row('hex', 'HEX', 'base', [S], S),
    row('hex8', 'HEX8', 'base', [S + aa], S + aa),
    row('rgb', 'RGB', 'base', [n(r), n(g), n(b)], `rgb(${r}, ${g}, ${b})`),
    row('rgbn', 'RGB01', 'base', [r1, g1, b1], `${r1}, ${g1}, ${b1}`),
    row('rgba', 'RGBA', 'base', [n(r), n(g), n(b), a2], `rgba(${r}, ${g}, ${b}, ${a2})`),
    row('hsl', 'HSL', 'base', [`${h}°`, `${s}%`, `${l}%`], `hsl(${h}, ${s}%, ${l}%)`),
    row('hsv', 'HSV', 'base', [`${hv}°`, `${sv}%`, `${v}%`], `hsv(${hv}, ${sv}%, ${v}%)`),
    row('hsi', 'HSI', 'base', [`${hi}°`, `${si}%`, `${i}%`], `hsi(${hi}, ${si}%, ${i}%)`),
    row('cmyk', 'CMYK', 'more', [cc, m, y, k], `cmyk(${cc}%, ${m}%, ${y}%, ${k}%)`),
    row('lab', 'LAB', 'more', [L, A, B], `lab(${L}% ${A} ${B})`),
    row('xyz', 'XYZ', 'more', [X, Y, Z], `xyz(${X}, ${Y}, ${Z})`),
    row('yxy', 'Yxy', 'more', [n(round2(yy)), n(round3(cx)), n(round3(cy))], `${n(round2(yy))}, ${n(round3(cx))}, ${n(round3(cy))}`),
    row('hlab', 'HLab', 'more', [HL, Ha, Hb], `${HL}, ${Ha}, ${Hb}`),
    row('oklch', 'OKLCH', 'more', [n(round2(oL)), n(round3(oC)), `${n(round(oh))}°`], `oklch(${n(round2(oL))} ${n(round3(oC))} ${n(round(oh))})`),
    row('p3', 'P3', 'more', [pr, pg, pb], `color(display-p3 ${pr} ${pg} ${pb})`),
  ];
}

// Dark text on light colours.
export function swatchTextColor(hex: string): string {
  const { r, g, b } = parseHex(hex);
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255 > 0.6 ? '#1a1a1a' : '#ffffff';
}

export function alphaPercent(alpha: number): number {
  return round(alpha * 100);
}
