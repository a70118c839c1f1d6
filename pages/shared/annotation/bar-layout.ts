// Where the tool bar and the option bar float: right-aligned with the region, just below it,
// or above it when there is no room below, kept 4 px inside the region's monitor.
import type { MonitorRect, Position } from '../store/annotator-store';
import type { Rect } from './types';

export interface Size { width: number; height: number }

export const TOOLBAR_FALLBACK: Size = { width: 360, height: 44 };
const GAP = 8;
const MARGIN = 4;

// The monitor holding the point, else the one whose centre is nearest; the whole page
// when none is known.
export function monitorFor(cx: number, cy: number, monitors: readonly MonitorRect[], page: Size): MonitorRect {
  if (!monitors.length) return { left: 0, top: 0, width: page.width, height: page.height };
  const inside = monitors.find((m) => cx >= m.left && cx < m.left + m.width && cy >= m.top && cy < m.top + m.height);
  if (inside) return inside;
  const dist = (m: MonitorRect) => Math.hypot(m.left + m.width / 2 - cx, m.top + m.height / 2 - cy);
  return monitors.reduce((a, b) => (dist(b) < dist(a) ? b : a));
}

// A range that is empty keeps its lower end.
const clampLow = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(v, hi));

export function placeBars(
  region: Rect,
  toolbar: Size | null,
  subbar: Size | null,
  monitors: readonly MonitorRect[],
  page: Size,
): { toolbarPos: Position; subbarPos: Position } {
  const tb = { width: toolbar?.width || TOOLBAR_FALLBACK.width, height: toolbar?.height || TOOLBAR_FALLBACK.height };
  const blockH = tb.height + (subbar ? GAP + subbar.height : 0);
  const blockW = Math.max(tb.width, subbar ? subbar.width : 0);
  const m = monitorFor(region.x + region.w / 2, region.y + region.h / 2, monitors, page);
  const bottom = m.top + m.height;
  let top = region.y + region.h + GAP;
  const above = region.y - GAP - blockH;
  // With room neither below nor above, the bars stay inside the region at its bottom.
  if (top + blockH > bottom - MARGIN && above >= m.top + MARGIN) top = above;
  let left = region.x + region.w - blockW;
  left = Math.round(clampLow(left, m.left + MARGIN, m.left + m.width - blockW - MARGIN));
  top = Math.round(clampLow(top, m.top + MARGIN, bottom - blockH - MARGIN));
  return { toolbarPos: { left, top }, subbarPos: { left, top: top + tb.height + GAP } };
}
