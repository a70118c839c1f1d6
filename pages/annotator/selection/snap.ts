// Which rectangle a point snaps to: the window under it, the smallest native child window
// under it (with element detection on), and the levels the wheel walks through.
import { area, contains, dedupe, monitorRect, near, clip, atLeastOnePixel, type MonitorBox, type Point, type Rect } from './rect-rules';

export interface WindowSnapshot {
  windows: Rect[];      // topmost first
  children: Rect[][];   // per window, its native child windows
}

export interface Viewport { width: number; height: number }

const overlay = (v: Viewport): Rect => ({ x: 0, y: 0, w: v.width, h: v.height });

export function localChain(p: Point, snap: WindowSnapshot, detect: boolean): Rect[] {
  const i = snap.windows.findIndex((w) => contains(p, w));
  if (i < 0) return [];
  const win = snap.windows[i];
  if (!detect) return [win];
  let best: Rect | null = null;
  for (const c of snap.children[i] ?? []) if (contains(p, c) && (!best || area(c) < area(best))) best = c;
  return best ? dedupe([best, win]) : [win];
}

// The chain, then the active monitor and the whole overlay, each only when not near the last.
export function snapLevels(chain: readonly Rect[], monitor: MonitorBox | null, view: Viewport): Rect[] {
  const out = dedupe(chain);
  const add = (r: Rect) => {
    if (!out.length || !near(r, out[out.length - 1])) out.push(r);
  };
  if (monitor && monitor.width > 0) add(monitorRect(monitor));
  add(overlay(view));
  return out;
}

export const clampLevel = (level: number, count: number): number => Math.max(0, Math.min(count - 1, level));

// Same window: both chains end near (2 px) one another, or neither has a window.
export function sameWindow(a: readonly Rect[], b: readonly Rect[]): boolean {
  if (!a.length || !b.length) return !a.length && !b.length;
  return near(a[a.length - 1], b[b.length - 1], 2);
}

export interface TargetState {
  shownRect: Rect | null;
  snapChain: readonly Rect[];
  snapLevel: number;
  monitor: MonitorBox | null;
  view: Viewport;
  snap: WindowSnapshot;
  detect: boolean;
}

// What a click at the point accepts: the highlighted rectangle when the point is in it and
// over the same window, else the level of the point's own chain.
export function clickTarget(p: Point, s: TargetState): Rect | null {
  const local = localChain(p, s.snap, s.detect);
  if (s.shownRect && sameWindow(s.snapChain, local) && contains(p, s.shownRect)) return s.shownRect;
  const levels = snapLevels(local, s.monitor, s.view);
  return levels.length ? levels[clampLevel(s.snapLevel, levels.length)] : null;
}

// The target of the keys that act without a drawn selection (copy, save, pin).
export function quickTarget(selection: Rect | null, pointer: Point | null, s: TargetState, selecting: boolean): Rect | null {
  if (atLeastOnePixel(selection)) return selection;
  if (selecting && pointer) {
    const t = clickTarget(pointer, s);
    if (atLeastOnePixel(t)) return t;
  }
  return atLeastOnePixel(s.shownRect) ? s.shownRect : null;
}

// An element answer (already in CSS pixels) cut to what fits the pointer and the overlay: its
// outermost rectangle must be the window under the pointer, and it starts at the first
// rectangle that contains the pointer.
export function trimChain(answer: readonly Rect[], pointer: Point, snap: WindowSnapshot, view: Viewport): Rect[] {
  if (!answer.length) return [];
  const win = snap.windows.find((w) => contains(pointer, w));
  if (win) {
    const outer = clip(answer[answer.length - 1], overlay(view));
    if (!outer || !near(outer, win, 2)) return [];
  }
  // Kept clipped as well: a window partly off the desktop answers rectangles reaching past
  // the overlay, which would be drawn there and never match the window's own record.
  const shown = answer.map((r) => clip(r, overlay(view))).filter((r): r is Rect => !!r);
  const first = shown.findIndex((r) => contains(pointer, r));
  return first < 0 ? [] : dedupe(shown.slice(first));
}
