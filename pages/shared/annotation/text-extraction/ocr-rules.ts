// The text-extraction rules that need no page: reading the native answer, placing its lines
// over the selection, the reading order, the copy-all text and what a failure shows.
import type { OcrLine } from '../../store/annotator-store';

export interface OcrAnswerLine { text: string; x: number; y: number; w: number; h: number }
export interface OcrAnswer { imgW: number; imgH: number; lines: OcrAnswerLine[] }
export interface PageBox { left: number; top: number; width: number; height: number }
export interface SelectionBox { x: number; y: number; width: number; height: number }

const count = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0;

// The answer in the command's own shape; anything else is no answer. Texts are kept as
// they came: they are outside text and are only ever shown as text.
export function readOcrAnswer(v: unknown): OcrAnswer | null {
  const o = v as Record<string, unknown> | null;
  if (!o || typeof o !== 'object' || !count(o.img_w) || !count(o.img_h) || !Array.isArray(o.lines)) return null;
  const lines: OcrAnswerLine[] = [];
  for (const raw of o.lines) {
    const l = raw as Record<string, unknown> | null;
    if (!l || typeof l.text !== 'string' || ![l.x, l.y, l.w, l.h].every(count)) return null;
    lines.push({ text: l.text, x: l.x as number, y: l.y as number, w: l.w as number, h: l.h as number });
  }
  return { imgW: o.img_w, imgH: o.img_h, lines };
}

// Physical pixels within the sent picture to page pixels over the selection.
export function toPageLines(lines: OcrAnswerLine[], sel: SelectionBox, ratio: number): OcrLine[] {
  const r = ratio > 0 ? ratio : 1;
  return lines.map((l) => ({
    ...l, left: sel.x + l.x / r, top: sel.y + l.y / r, width: l.w / r, height: l.h / r,
  }));
}

const centre = (b: PageBox) => b.top + b.height / 2;

// Lines whose vertical centres lie within half the smaller height of each other share a row
// and read left to right; otherwise the higher one comes first.
export function compareReading(a: PageBox, b: PageBox): number {
  const d = centre(a) - centre(b);
  if (Math.abs(d) > Math.min(a.height, b.height) / 2) return d;
  return a.left - b.left;
}

export function readingOrder<T extends PageBox>(lines: readonly T[]): T[] {
  return [...lines].sort(compareReading);
}

// The copy-all text: lines in reading order, two spaces between pieces of one row, a line
// break between rows.
export function joinForCopy(lines: ReadonlyArray<PageBox & { text: string }>): string {
  const ordered = readingOrder(lines);
  let out = '';
  ordered.forEach((l, i) => {
    if (i === 0) return void (out = l.text);
    const prev = ordered[i - 1];
    const sameRow = Math.abs(centre(l) - centre(prev)) <= Math.min(l.height, prev.height) / 2;
    out += (sameRow ? '  ' : '\n') + l.text;
  });
  return out;
}

export type OcrFailure =
  | { kind: 'cpu' }
  | { kind: 'unsupported'; text: string }
  | { kind: 'noText' }
  | { kind: 'fail'; msg: string };

// What the user is shown for a failed extraction; the codes are matched anywhere in the text.
export function classifyOcrFailure(error: string): OcrFailure {
  if (error.includes('CPU_NO_AVX2')) return { kind: 'cpu' };
  if (error.includes('OCR_SDK_UNAVAILABLE')) return { kind: 'unsupported', text: error.slice(error.lastIndexOf(':') + 1) };
  if (error.includes('OCR_NO_TEXT')) return { kind: 'noText' };
  return { kind: 'fail', msg: error };
}

// Error texts can quote the OCR program's output, which holds recognised text; log lines
// keep the reason and say how long the rest was.
export function errorForLog(error: string): string {
  for (const mark of ['，JSON内容: ', 'stdout: ']) {
    const at = error.indexOf(mark);
    if (at >= 0) return `${error.slice(0, at + mark.length)}<${error.length - at - mark.length} 字符>`;
  }
  return error;
}
