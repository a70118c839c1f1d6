// The physical screen rectangle of a region of the stage: what a pin of it covers.
import type { Point, Rect } from '../annotation/types';

export interface PhysicalRect {
  physX: number;
  physY: number;
  physW: number;
  physH: number;
}

export function physicalRect(r: Rect, origin: Point, ratio: number): PhysicalRect {
  const left = Math.round(origin.x + r.x * ratio);
  const top = Math.round(origin.y + r.y * ratio);
  const right = Math.round(origin.x + (r.x + r.w) * ratio);
  const bottom = Math.round(origin.y + (r.y + r.h) * ratio);
  return { physX: left, physY: top, physW: Math.max(1, right - left), physH: Math.max(1, bottom - top) };
}
