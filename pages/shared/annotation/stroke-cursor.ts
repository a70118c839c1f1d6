// Cursor pictures of the annotate phase: the stroke tools' disc with ticks, sized and
// coloured like the stroke, and the eraser. Both are vector pictures in data addresses.

// A colour goes into an attribute of the picture, so only colour characters pass.
const safeColour = (c: string) => (/^[#\w(),.%\s/-]+$/.test(c) ? c : '#000');

const asCursor = (svg: string, hx: number, hy: number, fallback: string) =>
  `url("data:image/svg+xml,${encodeURIComponent(svg)}") ${hx} ${hy}, ${fallback}`;

export function strokeCursorGeometry(width: number): { r: number; t: number; e: number; h: number } {
  const r = Math.max(1.5, width / 2);
  const e = r + 9;
  return { r, t: r + 4, e, h: Math.ceil(e + 3) };
}

// w is the tool's base width (the brush's tripled width is not used).
export function strokeCursor(colour: string, width: number): string {
  const { r, t, e, h } = strokeCursorGeometry(width);
  const c = h;
  const ticks = [[0, -1], [0, 1], [-1, 0], [1, 0]]
    .map(([dx, dy]) => `M${c + dx * t} ${c + dy * t}L${c + dx * e} ${c + dy * e}`)
    .join('');
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${2 * h}" height="${2 * h}" viewBox="0 0 ${2 * h} ${2 * h}">` +
    `<circle cx="${c}" cy="${c}" r="${r}" fill="${safeColour(colour)}"/>` +
    `<circle cx="${c}" cy="${c}" r="${r}" fill="none" stroke="#000" stroke-width="2"/>` +
    `<circle cx="${c}" cy="${c}" r="${r}" fill="none" stroke="#fff" stroke-width="0.8"/>` +
    `<path d="${ticks}" stroke="#000" stroke-width="2.4" stroke-linecap="round"/>` +
    `<path d="${ticks}" stroke="#fff" stroke-width="1" stroke-linecap="round"/>` +
    '</svg>';
  return asCursor(svg, h, h, 'crosshair');
}

export const ERASER_CURSOR = asCursor(
  '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">' +
    '<path d="M9.5 20.5 2.8 13.8a1.6 1.6 0 0 1 0-2.3l8.7-8.7a1.6 1.6 0 0 1 2.3 0l6.7 6.7a1.6 1.6 0 0 1 0 2.3l-9 9z" ' +
    'fill="#fff" stroke="#222" stroke-width="1.4" stroke-linejoin="round"/>' +
    '<path d="M7.2 7.1 16.9 16.8" stroke="#222" stroke-width="1.4"/>' +
    '<path d="M2 22h9" stroke="#222" stroke-width="1.4" stroke-linecap="round"/>' +
    '</svg>',
  2, 22, 'pointer',
);
