// What an arrow shape draws, from its points and its stroke width: the shaft polyline, the
// filled heads, the wedge of a plain arrow, or a dot when the arrow has no length. Drawing
// and hit-testing read these figures, so the heads follow every width change.
import type { Point } from '../types';

export type ArrowKind = 'single' | 'plain' | 'double';

export interface ArrowFigures {
  shaft: { points: Point[]; cap: 'round' | 'butt' } | null;
  polygons: Point[][];
  dot: { at: Point; diameter: number } | null;
}

const NOTCH = 0.29;
const PULL = 1 - NOTCH;

// `headScale` is the scale of the head's base size: 1 where the arrow was drawn, and the zoom's
// change since, so that the head keeps its size on the picture.
export const headSize = (w: number, headScale = 1) => 10 * headScale + 2.5 * w;

export const arrowHitWidth = (w: number) => Math.max(2 * w, 20);

const add = (a: Point, b: Point, k = 1): Point => ({ x: a.x + b.x * k, y: a.y + b.y * k });

function unit(from: Point, to: Point): Point {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const len = Math.hypot(dx, dy);
  return len <= 0.001 ? { x: 1, y: 0 } : { x: dx / len, y: dy / len };
}

export function toPoints(flat: readonly number[]): Point[] {
  const out: Point[] = [];
  for (let i = 0; i + 1 < flat.length; i += 2) out.push({ x: flat[i], y: flat[i + 1] });
  return out;
}

// The head with its tip at `tip`, pointing along u; also gives its notch point.
export function head(tip: Point, u: Point, w: number, headScale = 1): { polygon: Point[]; notch: Point } {
  const L = headSize(w, headScale);
  const half = L / 2; // the head is as wide as it is long
  const v = { x: -u.y, y: u.x };
  const base = add(tip, u, -L);
  const notch = add(tip, u, -PULL * L);
  return { polygon: [tip, add(base, v, half), notch, add(base, v, -half)], notch };
}

export function arrowFigures(flat: readonly number[], w: number, kind: ArrowKind, headScale = 1): ArrowFigures {
  const p = toPoints(flat);
  const none: ArrowFigures = { shaft: null, polygons: [], dot: null };
  if (p.length < 2) return none;
  const n = p.length;
  const tip = p[n - 1];
  if (n === 2 && Math.hypot(tip.x - p[0].x, tip.y - p[0].y) < 0.5) {
    return { ...none, dot: { at: tip, diameter: w } };
  }
  const u = unit(p[n - 2], tip);
  const end = head(tip, u, w, headScale);

  if (kind === 'plain' && n === 2) {
    const v = { x: -u.y, y: u.x };
    const N = end.notch;
    const wedge = Math.hypot(N.x - p[0].x, N.y - p[0].y) < 0.5 ? [] : [[p[0], add(N, v, w / 2), add(N, v, -w / 2)]];
    return { shaft: null, polygons: [...wedge, end.polygon], dot: null };
  }

  const shaft = [...p.slice(0, n - 1), end.notch];
  if (kind !== 'double') return { shaft: { points: shaft, cap: 'round' }, polygons: [end.polygon], dot: null };

  const u1 = unit(p[0], p[1]);
  shaft[0] = add(p[0], u1, PULL * headSize(w, headScale));
  const start = head(p[0], { x: -u1.x, y: -u1.y }, w, headScale);
  return { shaft: { points: shaft, cap: 'butt' }, polygons: [start.polygon, end.polygon], dot: null };
}

// The box a drawn arrow covers, for selection outlines and bounding-box tests.
export function arrowBounds(flat: readonly number[], w: number, headScale = 1): { x: number; y: number; width: number; height: number } {
  const p = toPoints(flat);
  if (!p.length) return { x: 0, y: 0, width: 0, height: 0 };
  const pad = Math.max(headSize(w, headScale) / 2, w / 2);
  const xs = p.map((q) => q.x);
  const ys = p.map((q) => q.y);
  const x = Math.min(...xs) - pad;
  const y = Math.min(...ys) - pad;
  return { x, y, width: Math.max(...xs) + pad - x, height: Math.max(...ys) + pad - y };
}
