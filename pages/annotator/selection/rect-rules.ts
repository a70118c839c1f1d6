// Rectangle rules of the selection phase (CSS pixels of the overlay, x, y, w, h).
import type { Point, Rect } from '../../shared/annotation/types';

export type { Point, Rect };

export interface MonitorBox { left: number; top: number; width: number; height: number }

export const contains = (p: Point, r: Rect): boolean =>
  r.w > 0 && r.h > 0 && r.x <= p.x && p.x < r.x + r.w && r.y <= p.y && p.y < r.y + r.h;

// Every one of x, y, w and h differs by at most n.
export const near = (a: Rect, b: Rect, n = 1): boolean =>
  Math.abs(a.x - b.x) <= n && Math.abs(a.y - b.y) <= n && Math.abs(a.w - b.w) <= n && Math.abs(a.h - b.h) <= n;

// a reaches b's edges within 2 px.
export const encloses = (a: Rect, b: Rect): boolean =>
  a.x <= b.x + 2 && a.y <= b.y + 2 && a.x + a.w >= b.x + b.w - 2 && a.y + a.h >= b.y + b.h - 2;

export const area = (r: Rect): number => r.w * r.h;

export const isEmpty = (r: Rect): boolean => !(r.w > 0 && r.h > 0);

// Drops empty rectangles and any rectangle near the one kept before it.
export function dedupe(list: readonly Rect[]): Rect[] {
  const out: Rect[] = [];
  for (const r of list) {
    if (isEmpty(r)) continue;
    if (out.length && near(r, out[out.length - 1])) continue;
    out.push(r);
  }
  return out;
}

export const monitorRect = (m: MonitorBox): Rect => ({ x: m.left, y: m.top, w: m.width, h: m.height });

export const scaleRect = (r: Rect, by: number): Rect => ({ x: r.x / by, y: r.y / by, w: r.w / by, h: r.h / by });

// The normalised rectangle between a press and the pointer.
export const dragRect = (a: Point, b: Point): Rect => ({
  x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(b.x - a.x), h: Math.abs(b.y - a.y),
});

// A drag narrower or lower than this is no selection.
export const MIN_DRAG_PX = 8;
export const dragAccepted = (r: Rect): boolean => r.w >= MIN_DRAG_PX && r.h >= MIN_DRAG_PX;

export const atLeastOnePixel = (r: Rect | null | undefined): r is Rect => !!r && r.w >= 1 && r.h >= 1;

// The overlap of r with the box, or null when none is left.
export function clip(r: Rect, box: Rect): Rect | null {
  const x = Math.max(r.x, box.x), y = Math.max(r.y, box.y);
  const right = Math.min(r.x + r.w, box.x + box.w), bottom = Math.min(r.y + r.h, box.y + box.h);
  return right > x && bottom > y ? { x, y, w: right - x, h: bottom - y } : null;
}

// The monitor containing the point (left and top inclusive, right and bottom exclusive).
export const monitorAt = (p: Point, monitors: readonly MonitorBox[]): MonitorBox | null =>
  monitors.find((m) => contains(p, monitorRect(m))) ?? null;
