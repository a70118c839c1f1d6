import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { createAnnotatorStore } from '../../shared/store/annotator-store';
import type { Rect } from './rect-rules';
import { SelectionPhase, type SelectionDeps } from './selection-phase';

const R = (x: number, y: number, w: number, h: number): Rect => ({ x, y, w, h });

// A 1600 × 900 overlay at ratio 2 over two monitors; one window with a toolbar and a button.
const WIN = R(100, 100, 400, 300);
const TOOLBAR = R(100, 100, 400, 40);
const BUTTON = R(110, 110, 30, 20);

type Answer = { capture_id: number; rects: Rect[]; retryable?: boolean } | Error | null;

function setup(opts: { detect?: boolean; answers?: (req: Record<string, number>) => Answer } = {}) {
  const store = createAnnotatorStore();
  store.uiaElement = opts.detect ?? false;
  store.monitors = [{ left: 0, top: 0, width: 800, height: 900 }, { left: 800, top: 0, width: 800, height: 900 }];
  store.activeMonitor = store.monitors[0];
  const drawn: Array<Rect | null> = [];
  const handed: Rect[] = [];
  const logs: string[] = [];
  const calls: Array<[string, Record<string, unknown>]> = [];
  const repaints: Array<{ x: number; y: number } | null | undefined> = [];
  const loupe: Array<{ x: number; y: number }> = [];
  let frames: Array<() => void> = [];
  let presenting = false;
  const deps: SelectionDeps = {
    store,
    call: (async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push([cmd, args]);
      if (cmd !== 'ui_element_from_point') return null;
      const a = opts.answers?.(args as Record<string, number>) ?? null;
      if (a instanceof Error) throw a;
      return a;
    }) as SelectionDeps['call'],
    log: (m) => logs.push(m),
    drawing: { show: (r) => drawn.push(r), clear: () => drawn.push(null), setCursor: () => {} },
    viewport: () => ({ width: 1600, height: 900 }),
    now: () => Date.now(),
    frame: (cb) => frames.push(cb),
    cancelFrame: () => { frames = []; },
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (t) => clearTimeout(t),
    captureId: () => 7,
    presenting: () => presenting,
    hoverAnimMs: () => 0,
    pointerPausedUntil: () => 0,
    stagePointer: () => null,
    updateLoupe: (p) => loupe.push(p),
    hideLoupe: () => {},
    releaseSharedView: () => {},
    repaint: (at) => repaints.push(at),
    handOver: (r) => handed.push(r),
  };
  const phase = new SelectionPhase(deps);
  phase.prepare({
    scaleRatio: 2, originX: -1600, originY: 0, copyOnly: false, cursor: null,
    snapshot: { windows: [WIN], children: [[TOOLBAR, BUTTON]] },
  });
  const runFrames = () => {
    const run = frames;
    frames = [];
    run.forEach((f) => f());
  };
  const hover = (x: number, y: number) => {
    phase.move({ x, y });
    runFrames();
  };
  const settle = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };
  return {
    phase, store, drawn, handed, logs, calls, repaints, loupe, hover, runFrames, settle,
    setPresenting: (v: boolean) => { presenting = v; },
    probes: () => calls.filter(([c]) => c === 'ui_element_from_point'),
  };
}

describe('selection phase: windows', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    { name: 'a click without moving', replay: false },
    { name: 'a click whose pointer is replayed where it stands (a grab taken meanwhile)', replay: true },
  ])('on the bare desktop $name selects the monitor under the pointer', ({ replay }) => {
    const s = setup();
    s.phase.firstFrame({ x: 1000, y: 500 });
    s.phase.press({ x: 1000, y: 500 });
    if (replay) s.phase.move({ x: 1000, y: 500 });
    s.phase.release({ x: 1000, y: 500 });
    expect(s.handed).toEqual([R(800, 0, 800, 900)]);
    expect(s.store.sizeHint.text).toBe('1600 × 1800');
  });

  it('hovering a window highlights exactly its frame; children only count with detection on', () => {
    const s = setup();
    s.phase.firstFrame({ x: 10, y: 10 });
    s.hover(120, 115);
    expect(s.phase.shownRect).toEqual(WIN);
    expect(s.drawn.at(-1)).toEqual(WIN);
    expect(s.store.selRect).toEqual(WIN);
    // The nudged pixel lies where the move changed the page, not in a far corner.
    expect(s.repaints.at(-1)).toEqual({ x: 120, y: 115 });

    const d = setup({ detect: true, answers: () => new Error('NOT_AVAILABLE: 界面元素检测尚未提供') });
    d.phase.firstFrame({ x: 120, y: 115 });
    expect(d.phase.shownRect).toEqual(BUTTON);
  });

  it('a drag narrower than 8 px is discarded; 8 × 8 and more selects exactly what was dragged', () => {
    const s = setup();
    s.phase.firstFrame({ x: 600, y: 600 });
    s.phase.press({ x: 600, y: 600 });
    s.phase.move({ x: 607, y: 650 });
    s.phase.release({ x: 607, y: 650 });
    expect(s.handed).toEqual([]);
    expect(s.phase.selection).toBeNull();
    expect(s.store.phase).toBe('select');

    s.phase.press({ x: 600, y: 600 });
    s.phase.move({ x: 590, y: 590 });
    s.phase.move({ x: 592, y: 592 });
    s.phase.release({ x: 592, y: 592 });
    expect(s.handed).toEqual([R(592, 592, 8, 8)]);
    expect(s.logs.filter((l) => l.startsWith('[选区拖曳探针] 手势=initial')).at(-1)).toMatch(/事件=2 重绘=2/);
  });

  // Escape's question took the release: after Cancel the bare pointer only hovers.
  it('a drag abandoned half-way leaves no rubber band and ignores the release that follows', () => {
    const s = setup();
    s.phase.firstFrame({ x: 600, y: 600 });
    s.phase.press({ x: 600, y: 600 });
    s.phase.move({ x: 700, y: 700 });
    expect(s.phase.selection).toEqual(R(600, 600, 100, 100));
    s.phase.abandonDrag();
    expect(s.phase.selection).toBeNull();
    s.hover(900, 800);
    expect(s.phase.selection).toBeNull();
    expect(s.store.selRect).toEqual(R(800, 0, 800, 900));
    s.phase.release({ x: 900, y: 800 });
    expect(s.handed).toEqual([]);
    expect(s.store.phase).toBe('select');
  });

  it('a drag whose moves were all set aside (the capture still being presented) still selects what was dragged', () => {
    const s = setup();
    s.phase.firstFrame({ x: 600, y: 600 });
    s.setPresenting(true);
    s.phase.press({ x: 100, y: 90 });
    s.phase.move({ x: 120, y: 110 });
    s.phase.move({ x: 400, y: 290 });
    s.setPresenting(false);
    s.phase.release({ x: 400, y: 290 });
    expect(s.handed).toEqual([R(100, 90, 300, 200)]);

    // Let go where it went down, it stays a click.
    const c = setup();
    c.phase.firstFrame({ x: 1000, y: 500 });
    c.setPresenting(true);
    c.phase.press({ x: 1000, y: 500 });
    c.setPresenting(false);
    c.phase.release({ x: 1000, y: 500 });
    expect(c.handed).toEqual([R(800, 0, 800, 900)]);
  });

  it('the wheel walks outwards to the monitor and the overlay and stops; inwards back', () => {
    const s = setup({ detect: true, answers: () => new Error('NOT_AVAILABLE: x') });
    s.phase.firstFrame({ x: 120, y: 115 });
    const seen: Array<Rect | null> = [];
    expect(s.phase.shownRect).toEqual(BUTTON); // the smallest child under the pointer
    for (let i = 0; i < 4; i++) {
      s.phase.wheel(-100);
      seen.push(s.phase.shownRect);
    }
    expect(seen).toEqual([WIN, R(0, 0, 800, 900), R(0, 0, 1600, 900), R(0, 0, 1600, 900)]);
    expect(s.logs.at(-1)).toBe('[WHEEL] dir=up扩大 level=3/3 元素层=2 全链=4 sizes=30x20,400x300,800x900,1600x900');
    s.phase.wheel(100);
    expect(s.phase.shownRect).toEqual(R(0, 0, 800, 900));
    // A click inside the wheeled-out level takes it.
    s.phase.press({ x: 120, y: 115 });
    s.phase.release({ x: 120, y: 115 });
    expect(s.handed).toEqual([R(0, 0, 800, 900)]);
  });

  // A drag from the right monitor to the left one.
  it('while dragging the loupe and the active monitor follow the pointer, and the wheel leaves the drag alone', () => {
    const s = setup();
    s.phase.firstFrame({ x: 1500, y: 500 });
    s.phase.press({ x: 1500, y: 500 });
    s.loupe.length = 0;
    s.phase.move({ x: 900, y: 400 });
    s.phase.move({ x: 100, y: 100 });
    expect(s.loupe).toEqual([{ x: 900, y: 400 }, { x: 100, y: 100 }]);
    expect(s.store.activeMonitor).toEqual(s.store.monitors[0]);
    expect(s.phase.wheel(-100)).toBe(false);
    s.phase.release({ x: 100, y: 100 });
    expect(s.handed).toEqual([R(100, 100, 1400, 400)]);
  });

  it('a new innermost rectangle outside the old one starts again at the innermost level', () => {
    const s = setup({ detect: true, answers: () => null });
    s.phase.firstFrame({ x: 120, y: 115 });
    s.phase.wheel(-100);
    expect(s.phase.snapLevel).toBe(1);
    vi.advanceTimersByTime(250); // the wheel hold ends
    s.hover(300, 300);           // the window body: neither near the button nor inside it
    expect(s.phase.snapLevel).toBe(0);
    expect(s.phase.shownRect).toEqual(WIN);
  });

  it('Tab switches element detection, stores the choice and snaps again under the pointer', () => {
    const s = setup();
    s.phase.firstFrame({ x: 120, y: 115 });
    expect(s.phase.shownRect).toEqual(WIN);
    s.phase.toggleDetection();
    expect(s.store.uiaElement).toBe(true);
    expect(s.calls).toContainEqual(['set_detect_ui_element', { enabled: true }]);
    expect(s.phase.shownRect).toEqual(BUTTON);
    s.phase.toggleDetection();
    expect(s.calls.at(-1)).toEqual(['set_detect_ui_element', { enabled: false }]);
    expect(s.phase.shownRect).toEqual(WIN);
  });

  it('a preset region is handed over at once and the presentation does not reselect', () => {
    const s = setup();
    s.phase.applyPreset(R(560, 240, 400, 300));
    expect(s.handed).toEqual([R(560, 240, 400, 300)]);
    s.phase.presented({ x: 120, y: 115 });
    s.runFrames();
    expect(s.drawn.at(-1)).toEqual(R(560, 240, 400, 300));
    expect(s.phase.shownRect).toBeNull();
  });

  it('pointer moves while the capture is presented are not followed', () => {
    const s = setup();
    s.phase.firstFrame({ x: 10, y: 10 });
    s.setPresenting(true);
    s.hover(120, 115);
    expect(s.phase.shownRect).toEqual(R(0, 0, 800, 900));
  });
});

describe('selection phase: element probes', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('without the native command it says so once and keeps window snapping without asking again', async () => {
    const s = setup({ detect: true, answers: () => new Error('NOT_AVAILABLE: 界面元素检测尚未提供') });
    s.phase.firstFrame({ x: 300, y: 300 });
    await s.settle();
    vi.advanceTimersByTime(1000);
    s.hover(120, 115);
    s.hover(450, 350);
    await s.settle();
    expect(s.probes()).toHaveLength(1);
    expect(s.logs.filter((l) => l.startsWith('[UIA]'))).toHaveLength(1);
    expect(s.phase.shownRect).toEqual(WIN);
  });

  it('an answer shows the element chain under the pointer, sent in physical screen pixels', async () => {
    const s = setup({ detect: true, answers: () => ({ capture_id: 7, rects: [R(440, 440, 100, 60), R(200, 200, 800, 600)] }) });
    s.phase.firstFrame({ x: 240, y: 240 });
    await s.settle();
    expect(s.probes()[0][1]).toEqual({ captureId: 7, mouseX: -1120, mouseY: 480, originX: -1600, originY: 0 });
    expect(s.phase.chainSource).toBe('uia');
    expect(s.phase.shownRect).toEqual(R(220, 220, 50, 30));
  });

  it('an answer for another window or an older capture is dropped', async () => {
    const s = setup({ detect: true, answers: () => ({ capture_id: 7, rects: [R(440, 440, 100, 60), R(0, 0, 800, 600)] }) });
    s.phase.firstFrame({ x: 250, y: 250 });
    await s.settle();
    expect(s.phase.chainSource).toBe('local');
    const old = setup({ detect: true, answers: () => ({ capture_id: 6, rects: [R(440, 440, 100, 60), R(200, 200, 800, 600)] }) });
    old.phase.firstFrame({ x: 250, y: 250 });
    await old.settle();
    expect(old.phase.chainSource).toBe('local');
  });

  it('a retryable answer is asked again every 160 ms, at most three times, while the pointer rests', async () => {
    const s = setup({ detect: true, answers: () => ({ capture_id: 7, rects: [], retryable: true }) });
    s.phase.firstFrame({ x: 250, y: 250 });
    await s.settle();
    for (let i = 0; i < 6; i++) {
      vi.advanceTimersByTime(160);
      await s.settle();
    }
    expect(s.probes()).toHaveLength(4);
    expect(s.probes().slice(1).every(([, a]) => a.mouseX === -1100)).toBe(true);
  });

  it('moving more than 4 px cancels the retry; small moves inside the element send nothing', async () => {
    const s = setup({ detect: true, answers: () => ({ capture_id: 7, rects: [R(440, 440, 100, 60), R(200, 200, 800, 600)] }) });
    s.phase.firstFrame({ x: 240, y: 240 });
    await s.settle();
    expect(s.phase.shownRect).toEqual(R(220, 220, 50, 30));
    const after = s.probes().length;
    s.hover(242, 243);
    await s.settle();
    expect(s.probes()).toHaveLength(after);

    const r = setup({ detect: true, answers: () => ({ capture_id: 7, rects: [], retryable: true }) });
    r.phase.firstFrame({ x: 250, y: 250 });
    await r.settle();
    r.phase.lastPointer = { x: 260, y: 250 };
    vi.advanceTimersByTime(160);
    await r.settle();
    expect(r.probes()).toHaveLength(1);
  });

  it('a press on the stage drops answers that were still out', async () => {
    let answer: (a: Answer) => void = () => {};
    const s = setup({ detect: true });
    (s.phase as unknown as { d: SelectionDeps }).d.call = (async (cmd: string) =>
      cmd === 'ui_element_from_point' ? new Promise((r) => { answer = r as typeof answer; }) : null) as SelectionDeps['call'];
    s.phase.firstFrame({ x: 250, y: 250 });
    s.phase.press({ x: 250, y: 250 });
    answer({ capture_id: 7, rects: [R(440, 440, 100, 60), R(200, 200, 800, 600)] });
    await s.settle();
    expect(s.phase.chainSource).toBe('local');
  });
});
