// Rules that move and resize the chosen region: the handle and edge zones, the resize toward
// a point, the clamped move and the key nudges. Everything is in stage pixels.
import type { Direction, Point, Rect } from '../types';

export interface Bounds { x: number; y: number; w: number; h: number }

// The handles of the region frame, as fractions of its width and height.
export const HANDLE_POINTS: ReadonlyArray<readonly [Direction, number, number]> = [
  ['nw', 0, 0], ['n', 0.5, 0], ['ne', 1, 0], ['e', 1, 0.5],
  ['se', 1, 1], ['s', 0.5, 1], ['sw', 0, 1], ['w', 0, 0.5],
];

export const RESIZE_CURSORS: Readonly<Record<Direction, string>> = {
  nw: 'nwse-resize', se: 'nwse-resize', ne: 'nesw-resize', sw: 'nesw-resize',
  n: 'ns-resize', s: 'ns-resize', e: 'ew-resize', w: 'ew-resize',
};

// The named sides jump to the point, each kept at least 1 px from the opposite side and
// inside the bounds; sides not named stay.
export function regionResizeRule(r: Rect, dir: string, p: Point, b: Bounds): Rect {
  let left = r.x;
  let top = r.y;
  let right = r.x + r.w;
  let bottom = r.y + r.h;
  if (dir.includes('w')) left = Math.max(b.x, Math.min(p.x, right - 1));
  if (dir.includes('e')) right = Math.min(b.x + b.w, Math.max(p.x, left + 1));
  if (dir.includes('n')) top = Math.max(b.y, Math.min(p.y, bottom - 1));
  if (dir.includes('s')) bottom = Math.min(b.y + b.h, Math.max(p.y, top + 1));
  return { x: left, y: top, w: right - left, h: bottom - top };
}

export type RegionZone = { kind: 'inside' } | { kind: 'edge'; dir: Direction; near: boolean };

const EDGE = 6;
const NEAR = 10;

// Any point outside the region counts as an edge; a far one is not near.
export function regionZone(r: Rect, p: Point): RegionZone {
  const l = r.x;
  const t = r.y;
  const right = r.x + r.w;
  const b = r.y + r.h;
  const h = p.x <= l + EDGE ? 'w' : p.x >= right - EDGE ? 'e' : '';
  const v = p.y <= t + EDGE ? 'n' : p.y >= b - EDGE ? 's' : '';
  if (!h && !v) return { kind: 'inside' };
  const near =
    (h !== 'w' || p.x >= l - NEAR) && (h !== 'e' || p.x <= right + NEAR) &&
    (v !== 'n' || p.y >= t - NEAR) && (v !== 's' || p.y <= b + NEAR);
  return { kind: 'edge', dir: (v + h) as Direction, near };
}

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

export const sameRegion = (a: Rect | null, b: Rect | null): boolean =>
  a === b || (!!a && !!b && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h);

// The region at the press moved by the pointer's delta, kept inside the stage with its size.
export function moveRegion(r: Rect, dx: number, dy: number, stageW: number, stageH: number): Rect {
  return { ...r, x: clamp(r.x + dx, 0, stageW - r.w), y: clamp(r.y + dy, 0, stageH - r.h) };
}

export type NudgeAction = 'move' | 'expand' | 'shrink';

export const MIN_NUDGED_SIDE = 8;

// One key step of n stage pixels in direction (dx, dy).
export function nudgeRegion(r: Rect, action: NudgeAction, dx: number, dy: number, n: number, W: number, H: number): Rect {
  if (action === 'move') return moveRegion(r, dx * n, dy * n, W, H);
  let { x, y, w, h } = r;
  if (action === 'expand') {
    if (dx > 0) w = Math.min(W - x, w + n);
    if (dx < 0) { const nx = Math.max(0, x - n); w += x - nx; x = nx; }
    if (dy > 0) h = Math.min(H - y, h + n);
    if (dy < 0) { const ny = Math.max(0, y - n); h += y - ny; y = ny; }
  } else {
    // A side already under the minimum stays as it is: shrinking never makes it larger.
    if (dx > 0) w = Math.max(Math.min(w, MIN_NUDGED_SIDE), w - n);
    if (dx < 0) { const d = Math.max(0, Math.min(n, w - MIN_NUDGED_SIDE)); x += d; w -= d; }
    if (dy > 0) h = Math.max(Math.min(h, MIN_NUDGED_SIDE), h - n);
    if (dy < 0) { const d = Math.max(0, Math.min(n, h - MIN_NUDGED_SIDE)); y += d; h -= d; }
  }
  return { x, y, w, h };
}

// Handles show only on a square-cornered region of at least 100 × 100 physical pixels;
// invisible ones still answer a drag.
export function handleOpacity(r: Rect, ratio: number, cornerRadius: number): number {
  return cornerRadius === 0 && r.w * ratio >= 100 && r.h * ratio >= 100 ? 1 : 0;
}

// Physical pixels of a stage length, for size texts and logs.
export const physical = (v: number, ratio: number) => Math.round(v * ratio);
