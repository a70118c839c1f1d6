// Distances from a point to polylines, for the eraser's test of lines and arrows.
import type { Point } from '../types';

export function distanceToSegment(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len2 = dx * dx + dy * dy;
  const t = len2 === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2));
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether p lies within band / 2 of a segment of the flat point list x1, y1, x2, y2, ….
// A single point counts as a segment of length 0.
export function nearPolyline(p: Point, flat: readonly number[], band: number): boolean {
  const n = Math.floor(flat.length / 2);
  if (n === 0) return false;
  const at = (i: number): Point => ({ x: flat[2 * i], y: flat[2 * i + 1] });
  if (n === 1) return distanceToSegment(p, at(0), at(0)) <= band / 2;
  for (let i = 0; i + 1 < n; i++) if (distanceToSegment(p, at(i), at(i + 1)) <= band / 2) return true;
  return false;
}
