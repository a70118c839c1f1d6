import { describe, expect, it } from 'vitest';

import { dedupe, dragAccepted, dragRect, encloses, near, type Rect } from './rect-rules';
import { clickTarget, localChain, quickTarget, snapLevels, trimChain, type TargetState, type WindowSnapshot } from './snap';

const R = (x: number, y: number, w: number, h: number): Rect => ({ x, y, w, h });
const view = { width: 1600, height: 900 };
const monitor = { left: 0, top: 0, width: 800, height: 900 };

// Two overlapping windows; the top one has a large pane and a small button inside it.
const snap: WindowSnapshot = {
  windows: [R(100, 100, 400, 300), R(300, 200, 600, 500)],
  children: [[R(110, 130, 380, 260), R(120, 140, 40, 20), R(100, 100, 400.5, 300)], []],
};

const state = (over: Partial<TargetState> = {}): TargetState => ({
  shownRect: null, snapChain: [], snapLevel: 0, monitor, view, snap, detect: true, ...over,
});

describe('rectangle rules', () => {
  it('dedupe drops empty rectangles and near repeats of the one kept before', () => {
    expect(dedupe([R(0, 0, 0, 5), R(1, 1, 10, 10), R(2, 2, 11, 9), R(0, 0, 50, 50), R(1, 1, 10, 10)]))
      .toEqual([R(1, 1, 10, 10), R(0, 0, 50, 50), R(1, 1, 10, 10)]);
  });

  it('near and encloses allow their pixel tolerance and no more', () => {
    expect(near(R(0, 0, 10, 10), R(1, -1, 11, 9))).toBe(true);
    expect(near(R(0, 0, 10, 10), R(0, 0, 12, 10))).toBe(false);
    expect(near(R(0, 0, 10, 10), R(0, 0, 12, 10), 2)).toBe(true);
    expect(encloses(R(2, 2, 6, 6), R(0, 0, 10, 10))).toBe(true);
    expect(encloses(R(3, 2, 6, 6), R(0, 0, 10, 10))).toBe(false);
  });

  it('a drag is accepted from 8 × 8 on, whichever way it was drawn', () => {
    expect(dragRect({ x: 50, y: 60 }, { x: 43, y: 10 })).toEqual(R(43, 10, 7, 50));
    expect(dragAccepted(dragRect({ x: 50, y: 60 }, { x: 43, y: 10 }))).toBe(false); // 7 × 50
    expect(dragAccepted(dragRect({ x: 0, y: 0 }, { x: 8, y: 8 }))).toBe(true);
    expect(dragAccepted(dragRect({ x: 0, y: 0 }, { x: 400, y: 7.5 }))).toBe(false);
  });
});

describe('local chain', () => {
  it.each([
    ['detection off: the window alone, children ignored', { x: 130, y: 145 }, false, [R(100, 100, 400, 300)]],
    ['detection on: the smallest child, then the window', { x: 130, y: 145 }, true, [R(120, 140, 40, 20), R(100, 100, 400, 300)]],
    ['a child near the window itself collapses into it', { x: 105, y: 105 }, true, [R(100, 100, 400.5, 300)]],
    ['the topmost window wins where windows overlap', { x: 350, y: 250 }, true, [R(110, 130, 380, 260), R(100, 100, 400, 300)]],
    ['a window without children', { x: 800, y: 600 }, true, [R(300, 200, 600, 500)]],
    ['the bare desktop', { x: 20, y: 20 }, true, []],
    ['right and bottom edges are outside', { x: 500, y: 150 }, false, []],
  ])('%s', (_, p, detect, want) => {
    expect(localChain(p as { x: number; y: number }, snap, detect as boolean)).toEqual(want);
  });
});

describe('levels and targets', () => {
  it('the wheel walks chain, monitor and overlay, skipping near repeats', () => {
    const chain = [R(120, 140, 40, 20), R(100, 100, 400, 300)];
    expect(snapLevels(chain, monitor, view)).toEqual([...chain, R(0, 0, 800, 900), R(0, 0, 1600, 900)]);
    // One monitor covering the overlay: no second, equal level.
    expect(snapLevels([], { left: 0, top: 0, width: 1600, height: 900 }, view)).toEqual([R(0, 0, 1600, 900)]);
    expect(snapLevels([], null, view)).toEqual([R(0, 0, 1600, 900)]);
  });

  it('a click on the bare desktop accepts the active monitor', () => {
    expect(clickTarget({ x: 20, y: 20 }, state())).toEqual(R(0, 0, 800, 900));
  });

  it('a click accepts the highlight when the point is in it over the same window', () => {
    const chain = [R(120, 140, 40, 20), R(100, 100, 400, 300)];
    // The wheel went out to the window: a click on the button keeps the window.
    expect(clickTarget({ x: 130, y: 145 }, state({ shownRect: chain[1], snapChain: chain, snapLevel: 1 }))).toEqual(chain[1]);
    // Over another window the point's own chain at the same level decides.
    expect(clickTarget({ x: 800, y: 600 }, state({ shownRect: chain[1], snapChain: chain, snapLevel: 1 })))
      .toEqual(R(0, 0, 800, 900));
    // A level beyond the point's own list is clamped to its last.
    expect(clickTarget({ x: 20, y: 20 }, state({ snapLevel: 5 }))).toEqual(R(0, 0, 1600, 900));
  });

  it('the quick target is the selection, else what a click would take, else the highlight', () => {
    const shown = R(100, 100, 400, 300);
    expect(quickTarget(R(1, 2, 3, 4), { x: 20, y: 20 }, state(), true)).toEqual(R(1, 2, 3, 4));
    expect(quickTarget(R(1, 2, 0.5, 4), { x: 20, y: 20 }, state(), true)).toEqual(R(0, 0, 800, 900));
    expect(quickTarget(null, null, state({ shownRect: shown }), true)).toEqual(shown);
    expect(quickTarget(null, { x: 20, y: 20 }, state({ shownRect: shown }), false)).toEqual(shown);
    expect(quickTarget(null, null, state(), true)).toBeNull();
  });
});

describe('element answers', () => {
  const win = R(100, 100, 400, 300);
  it.each([
    ['kept from the first rectangle under the pointer', [R(0, 0, 5, 5), R(120, 140, 40, 20), R(110, 130, 380, 260), win],
      [R(120, 140, 40, 20), R(110, 130, 380, 260), win]],
    ['dropped when its outermost rectangle is another window', [R(120, 140, 40, 20), R(90, 100, 400, 300)], []],
    ['the outermost rectangle is clipped to the overlay first', [R(120, 140, 40, 20), R(100, 100, 400, 301.5)],
      [R(120, 140, 40, 20), R(100, 100, 400, 301.5)]],
    // A window dragged partly off the desktop's left edge: its record is what lies on it.
    ['every rectangle is cut to the overlay', [R(-150, 140, 300, 20), R(-300, 100, 800, 300)], [R(0, 140, 150, 20), R(0, 100, 500, 300)],
      { windows: [R(0, 100, 500, 300)], children: [[]] }],
  ])('%s', (_, answer, want, windows: WindowSnapshot = snap) => {
    expect(trimChain(answer as Rect[], { x: 130, y: 145 }, windows, view)).toEqual(want);
  });

  it('over the bare desktop any answer containing the pointer is taken, and none without it', () => {
    expect(trimChain([R(10, 10, 30, 30), R(0, 0, 100, 100)], { x: 20, y: 20 }, snap, view))
      .toEqual([R(10, 10, 30, 30), R(0, 0, 100, 100)]);
    expect(trimChain([R(30, 30, 10, 10)], { x: 20, y: 20 }, snap, view)).toEqual([]);
    expect(trimChain([], { x: 20, y: 20 }, snap, view)).toEqual([]);
  });
});
