// The editor's text side bar: its width (stored between runs, dragged by its split handle)
// and the recognised lines placed over the picture at the layout it is shown in.
import { toPageLines } from '../shared/annotation/text-extraction/ocr-rules';
import type { OcrLine } from '../shared/store/annotator-store';
import type { Layout } from './layout';

export const SIDEBAR_DEFAULT_WIDTH = 320;
export const SIDEBAR_MIN_WIDTH = 200;
// The canvas keeps at least this much of the page beside the bar.
export const CANVAS_MIN_WIDTH = 400;

// A stored width below the minimum, or no number at all, leaves the default.
export function storedSidebarWidth(raw: string | null): number {
  const n = raw === null || raw.trim() === '' ? NaN : Number(raw);
  return Number.isFinite(n) && n >= SIDEBAR_MIN_WIDTH ? n : SIDEBAR_DEFAULT_WIDTH;
}

// The bar sits at the end of the line, its handle on the edge facing the canvas: moving the
// pointer towards the canvas widens it. `dx` is the pointer's movement to the right.
export function draggedSidebarWidth(start: number, dx: number, contentWidth: number, rtl = false): number {
  const most = Math.max(SIDEBAR_MIN_WIDTH, contentWidth - CANVAS_MIN_WIDTH);
  return Math.min(most, Math.max(SIDEBAR_MIN_WIDTH, start + (rtl ? dx : -dx)));
}

export interface OcrPlacement {
  lines: OcrLine[];
  sel: { x: number; y: number; width: number; height: number };
  scaleRatio: number;
}

// The whole picture was sent, so its pixels are the picture's own: each line lies at the
// picture's offset plus its box over the pixel ratio of the current layout.
export function placeOcrLines(lines: OcrLine[], layout: Layout & { ratio: number }): OcrPlacement {
  const sel = { x: layout.offX, y: layout.offY, width: layout.dispW, height: layout.dispH };
  return { lines: toPageLines(lines, sel, layout.ratio), sel, scaleRatio: layout.ratio };
}

// Whether lines were placed at this layout already (a placement replaces the lines, so a
// watcher that places them must stop here).
export function placedAt(placed: Omit<OcrPlacement, 'lines'>, layout: Layout & { ratio: number }): boolean {
  const { sel } = placed;
  return sel.x === layout.offX && sel.y === layout.offY && sel.width === layout.dispW && sel.height === layout.dispH &&
    placed.scaleRatio === layout.ratio;
}
