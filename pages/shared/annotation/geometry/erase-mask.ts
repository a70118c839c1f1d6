// The AI-erase stroke and the mask it makes: plain geometry in stage pixels, turned into
// drawing steps in the mask's own pixels (the selection at the capture's resolution). The
// model only sees the mask, so every rule about what a stroke covers lives here.
import type { Point, Rect } from '../types';

export type EraseRegion = 'brush' | 'rect' | 'lasso';

export type EraseStroke =
  | { mode: 'rect'; x0: number; y0: number; x1: number; y1: number }
  | { mode: 'lasso' | 'brush'; points: Point[] };

export interface MaskSize { width: number; height: number }

// Drawing steps in mask pixels, painted white over a black mask.
export type MaskStep =
  | { kind: 'rect'; x: number; y: number; w: number; h: number }
  | { kind: 'polygon'; points: Point[] }
  | { kind: 'polyline'; points: Point[]; width: number };

// Within this many stage pixels of a side, a lasso's end is taken to mean "up to the side":
// a hand-drawn loop never quite reaches the border it follows.
export const LASSO_EDGE_TOLERANCE = 8;

export function maskSize(sel: Rect, ratio: number): MaskSize {
  return { width: Math.max(1, Math.round(sel.w * ratio)), height: Math.max(1, Math.round(sel.h * ratio)) };
}

export function clampToRect(p: Point, r: Rect): Point {
  return { x: Math.min(r.x + r.w, Math.max(r.x, p.x)), y: Math.min(r.y + r.h, Math.max(r.y, p.y)) };
}

export function startStroke(mode: EraseRegion, p: Point): EraseStroke {
  return mode === 'rect' ? { mode, x0: p.x, y0: p.y, x1: p.x, y1: p.y } : { mode, points: [{ ...p }] };
}

// The stroke after one more pointer position (already clamped to the selection).
export function extendStroke(s: EraseStroke, p: Point): EraseStroke {
  return s.mode === 'rect' ? { ...s, x1: p.x, y1: p.y } : { mode: s.mode, points: [...s.points, { ...p }] };
}

// Too small a gesture is a slip, not a request: a rectangle needs both sides above 3 stage
// pixels, a lasso three points, a brush two.
export function strokeCounts(s: EraseStroke): boolean {
  if (s.mode === 'rect') return Math.abs(s.x1 - s.x0) > 3 && Math.abs(s.y1 - s.y0) > 3;
  return s.points.length >= (s.mode === 'lasso' ? 3 : 2);
}

export function rectOfStroke(s: Extract<EraseStroke, { mode: 'rect' }>): Rect {
  return { x: Math.min(s.x0, s.x1), y: Math.min(s.y0, s.y1), w: Math.abs(s.x1 - s.x0), h: Math.abs(s.y1 - s.y0) };
}

export function maskSteps(s: EraseStroke, sel: Rect, ratio: number, brushWidth: number): MaskStep[] {
  const X = (x: number) => (x - sel.x) * ratio;
  const Y = (y: number) => (y - sel.y) * ratio;
  const map = (p: Point): Point => ({ x: X(p.x), y: Y(p.y) });
  if (s.mode === 'rect') {
    const r = rectOfStroke(s);
    return [{ kind: 'rect', x: X(r.x), y: Y(r.y), w: r.w * ratio, h: r.h * ratio }];
  }
  if (s.mode === 'brush') return [{ kind: 'polyline', points: s.points.map(map), width: brushWidth * ratio }];
  const steps: MaskStep[] = [{ kind: 'polygon', points: s.points.map(map) }];
  const size = maskSize(sel, ratio);
  const first = s.points[0];
  const last = s.points[s.points.length - 1];
  const near = (a: number, b: number) => Math.abs(a - b) <= LASSO_EDGE_TOLERANCE;
  const either = (test: (p: Point) => boolean) => test(first) || test(last);
  if (either((p) => near(p.x, sel.x))) steps.push({ kind: 'rect', x: 0, y: 0, w: 1, h: size.height });
  if (either((p) => near(p.x, sel.x + sel.w))) steps.push({ kind: 'rect', x: size.width - 1, y: 0, w: 1, h: size.height });
  if (either((p) => near(p.y, sel.y + sel.h))) steps.push({ kind: 'rect', x: 0, y: size.height - 1, w: size.width, h: 1 });
  if (either((p) => near(p.y, sel.y))) steps.push({ kind: 'rect', x: 0, y: 0, w: size.width, h: 1 });
  return steps;
}

// The part of a 2D context the mask painter uses.
export type MaskContext = Pick<CanvasRenderingContext2D,
  'fillStyle' | 'strokeStyle' | 'lineWidth' | 'lineCap' | 'lineJoin' |
  'fillRect' | 'beginPath' | 'moveTo' | 'lineTo' | 'closePath' | 'fill' | 'stroke'>;

export function paintMask(ctx: MaskContext, size: MaskSize, steps: MaskStep[]): void {
  ctx.fillStyle = '#000';
  ctx.fillRect(0, 0, size.width, size.height);
  ctx.fillStyle = '#fff';
  ctx.strokeStyle = '#fff';
  for (const step of steps) {
    if (step.kind === 'rect') {
      ctx.fillRect(step.x, step.y, step.w, step.h);
      continue;
    }
    const [head, ...rest] = step.points;
    if (!head) continue;
    ctx.beginPath();
    ctx.moveTo(head.x, head.y);
    for (const p of rest) ctx.lineTo(p.x, p.y);
    if (step.kind === 'polygon') {
      ctx.closePath();
      ctx.fill();
    } else {
      ctx.lineWidth = step.width;
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      ctx.stroke();
    }
  }
}

// Where an answer for the selection goes in the background picture: the selection's place
// relative to the picture's displayed position, in the picture's own pixels.
export function answerTarget(sel: Rect, imagePos: Point, ratio: number): Rect {
  return {
    x: Math.round((sel.x - imagePos.x) * ratio),
    y: Math.round((sel.y - imagePos.y) * ratio),
    w: Math.max(1, Math.round(sel.w * ratio)),
    h: Math.max(1, Math.round(sel.h * ratio)),
  };
}

// The model repaints where the mask is at least half white (the native side's own cut), and
// answers every pixel opaque. Outside those pixels the answer is made fully transparent, so
// that drawn over the background it leaves the background's colour and alpha as they were:
// a cut-out's transparent parts stay transparent except where the user painted. `answer` and
// `mask` are RGBA rows of one size.
export function keepMaskedOnly(answer: Uint8ClampedArray, mask: Uint8ClampedArray): void {
  for (let i = 0; i < answer.length; i += 4) {
    if (mask[i] < 128) answer[i + 3] = 0;
  }
}
