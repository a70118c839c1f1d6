// Where the emoji panel opens: below the bars, else beside or above the block of region and
// bars, kept 4 px inside the monitor of that block.
import type { MonitorRect, Position } from '../../store/annotator-store';
import { monitorFor, type Size } from '../bar-layout';

export const EMOJI_PANEL_WIDTH = 380;
export const EMOJI_PANEL_FALLBACK_HEIGHT = 408;
const GAP = 8;
const MARGIN = 4;

export interface Box { left: number; top: number; right: number; bottom: number }

const clampLow = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(v, hi));

export function placeEmojiPanel(input: {
  height: number | null;
  block: Box;
  toolbar: Box | null;
  subbar: Box | null;
  anchorRight: number | null;
  monitors: readonly MonitorRect[];
  page: Size;
}): Position {
  const h = input.height || EMOJI_PANEL_FALLBACK_HEIGHT;
  const w = EMOJI_PANEL_WIDTH;
  const b = input.block;
  const upper = input.toolbar?.top ?? b.top;
  const lower = input.subbar?.bottom ?? input.toolbar?.bottom ?? b.bottom;
  const right = input.anchorRight ?? input.toolbar?.right ?? b.right;
  const m = monitorFor((b.left + b.right) / 2, (b.top + b.bottom) / 2, input.monitors, input.page);
  const mRight = m.left + m.width;
  const mBottom = m.top + m.height;
  const L = clampLow(right - w, m.left + MARGIN, mRight - w - MARGIN);
  const T = clampLow(upper, m.top + MARGIN, mBottom - h - MARGIN);
  let pos: Position;
  if (lower + GAP + h <= mBottom - MARGIN) pos = { left: L, top: lower + GAP };
  else if (b.right + GAP + w <= mRight - MARGIN) pos = { left: b.right + GAP, top: T };
  else if (upper - GAP - h >= m.top + MARGIN) pos = { left: L, top: upper - GAP - h };
  else if (b.left - GAP - w >= m.left + MARGIN) pos = { left: b.left - GAP - w, top: T };
  else pos = { left: L, top: clampLow(lower + GAP, m.top + MARGIN, mBottom - h - MARGIN) };
  return { left: Math.round(pos.left), top: Math.round(pos.top) };
}
