// The arithmetic of the text tool's looks and sizes, apart from the canvas.

export const FONT_MIN = 8;
export const FONT_MAX = 200;
export const TEXT_MARGIN = 12;
export const DEFAULT_FAMILY = 'Microsoft YaHei';

export const clampFont = (n: number) => Math.max(FONT_MIN, Math.min(FONT_MAX, n));

export function fontStyleOf(bold: boolean, italic: boolean): string {
  if (bold && italic) return 'bold italic';
  if (bold) return 'bold';
  if (italic) return 'italic';
  return 'normal';
}

// The canvas font of a text: its style, its size in px and its family.
export const canvasFont = (style: string, size: number, family: string | undefined) =>
  `${style} ${size}px ${family || DEFAULT_FAMILY}`;

export const outlineWidth = (size: number) => Math.max(3, Math.round(size / 6));

// Black round a light fill, white round anything else (also a colour that cannot be read).
export function outlineColour(fill: string): string {
  const m = /^#?([0-9a-f]{6})/i.exec(fill.trim());
  if (!m) return '#ffffff';
  const v = parseInt(m[1], 16);
  const lum = 0.299 * (v >> 16) + 0.587 * ((v >> 8) & 0xff) + 0.114 * (v & 0xff);
  return lum > 200 ? '#000000' : '#ffffff';
}

// One wheel notch on an edited text: ×1.1 up, ÷1.1 down.
export const wheelFontSize = (size: number, up: boolean) => clampFont(Math.round(size * (up ? 1.1 : 1 / 1.1)));

// A corner drag: the size grows with the distance from the fixed corner.
export function cornerFontSize(startSize: number, startDistance: number, distance: number): number | null {
  if (startDistance < 1) return null;
  return clampFont(Math.round((startSize * distance) / startDistance));
}

// The corner that stays put while the other one is dragged: 0 top-left, 1 top-right,
// 2 bottom-left, 3 bottom-right.
export const oppositeCorner = (i: number) => 3 - i;

export const cornerPoint = (i: number, w: number, h: number) => ({ x: i % 2 ? w : 0, y: i >= 2 ? h : 0 });
