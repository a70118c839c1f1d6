// A pasted text drawn as a picture: 14 px text on white, 12 px padding, lines broken by
// character where they are wider than 576 px.

export const FONT_PX = 14;
export const PADDING = 12;
export const LINE_HEIGHT = 21;
export const MAX_WIDTH = 600;
export const MAX_TEXT_WIDTH = MAX_WIDTH - 2 * PADDING;

export interface TextLayout {
  lines: string[];
  width: number; // CSS pixels
  height: number;
}

// Breaks a line by code point so that every piece measures at most the text width (a piece
// always takes at least one character).
function breakLine(line: string, measure: (s: string) => number): string[] {
  if (measure(line) <= MAX_TEXT_WIDTH) return [line];
  const out: string[] = [];
  let piece = '';
  for (const ch of line) {
    if (piece === '' || measure(piece + ch) <= MAX_TEXT_WIDTH) {
      piece += ch;
    } else {
      out.push(piece);
      piece = ch;
    }
  }
  out.push(piece);
  return out;
}

export function layoutText(text: string, measure: (s: string) => number): TextLayout {
  const lines = text.replace(/\r\n?/g, '\n').split('\n').flatMap((l) => breakLine(l, measure));
  const widest = Math.max(0, ...lines.map(measure));
  return {
    lines,
    width: Math.max(40, Math.min(MAX_WIDTH, Math.ceil(widest + 2 * PADDING))),
    height: Math.max(30, Math.ceil(lines.length * LINE_HEIGHT + 2 * PADDING)),
  };
}

export interface TextPicture {
  dataUrl: string;
  width: number;
  height: number;
}

export function renderTextPicture(text: string, fontFamily: string, dpr: number): TextPicture {
  const canvas = document.createElement('canvas');
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('无法建立画布');
  const font = `${FONT_PX}px ${fontFamily || 'sans-serif'}`;
  ctx.font = font;
  const layout = layoutText(text, (s) => ctx.measureText(s).width);
  canvas.width = Math.ceil(layout.width * dpr);
  canvas.height = Math.ceil(layout.height * dpr);
  ctx.scale(dpr, dpr);
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, layout.width, layout.height);
  ctx.font = font;
  ctx.fillStyle = '#1a1a1a';
  ctx.textBaseline = 'top';
  layout.lines.forEach((line, i) => ctx.fillText(line, PADDING, PADDING + i * LINE_HEIGHT));
  return { dataUrl: canvas.toDataURL('image/png'), width: layout.width, height: layout.height };
}
