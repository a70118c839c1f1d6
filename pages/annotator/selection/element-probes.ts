// Element detection under the pointer: at most one "ui_element_from_point" query out and
// one waiting; answers for an older capture or epoch are dropped; a resting pointer asks
// again up to three times. Without the native command the page keeps window snapping.
import type { Point, Rect } from './rect-rules';

export const RETRY_MS = 160;
export const MAX_RETRIES = 3;
export const NEAR_PROBE_PX = 4;

export interface ProbeRequest {
  point: Point;
  retry: boolean;
  initial: boolean;
  retryNo: number;
  epoch: number;
  captureId: number;
}

export interface ElementAnswer {
  capture_id?: unknown;
  rects?: unknown;
  retryable?: unknown;
}

export const within = (a: Point, b: Point, px: number): boolean => Math.abs(a.x - b.x) < px && Math.abs(a.y - b.y) < px;

// The answer's rectangles in CSS pixels; anything that is not a rectangle is left out.
export function answerRects(a: ElementAnswer, scaleRatio: number): Rect[] {
  if (!Array.isArray(a.rects)) return [];
  const out: Rect[] = [];
  for (const r of a.rects as Array<Record<string, unknown>>) {
    if (!r || ![r.x, r.y, r.w, r.h].every((v) => typeof v === 'number' && Number.isFinite(v))) continue;
    out.push({ x: (r.x as number) / scaleRatio, y: (r.y as number) / scaleRatio, w: (r.w as number) / scaleRatio, h: (r.h as number) / scaleRatio });
  }
  return out;
}

export { isNotAvailable } from '../../shared/command';
