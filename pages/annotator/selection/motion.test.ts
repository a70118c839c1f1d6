import { describe, expect, it } from 'vitest';

import { HighlightMotion, hoverAnimFrom, interpolate, type FrameClock } from './highlight-motion';
import { sizeHintFor } from './size-hint';

const R = (x: number, y: number, w: number, h: number) => ({ x, y, w, h });

// Frames run when the test says so, at the time it sets.
function manualClock() {
  let t = 0;
  let queued: Array<() => void> = [];
  const clock: FrameClock = {
    now: () => t,
    request: (cb) => queued.push(cb),
    cancel: () => { queued = []; },
  };
  return {
    clock,
    frame(at: number) {
      t = at;
      const run = queued;
      queued = [];
      run.forEach((cb) => cb());
    },
  };
}

describe('size hint', () => {
  const monitor = { left: 0, top: 0, width: 800, height: 600 };
  it.each([
    ['27 px above the rectangle, physical size', R(100, 100, 50.2, 20), 2, monitor, { text: '100 × 40', left: 100, top: 73 }],
    ['kept 4 px inside the monitor top-left', R(0, 10, 10, 10), 1, monitor, { text: '10 × 10', left: 4, top: 4 }],
    ['near the bottom-right edge it stays inside', R(790, 650, 10, 10), 1, monitor, { text: '10 × 10', left: 704, top: 578 }],
    ['a second monitor clamps to its own box', R(1700, 30, 10, 10), 1, { left: 1600, top: 0, width: 800, height: 600 },
      { text: '10 × 10', left: 1700, top: 4 }],
    ['without a monitor only to zero', R(-5, 3, 10, 10), 1, null, { text: '10 × 10', left: 0, top: 0 }],
  ])('%s', (_, r, ratio, m, want) => {
    expect(sizeHintFor(r, ratio as number, m as typeof monitor | null)).toEqual(want);
  });
});

describe('highlight motion', () => {
  it('the setting only switches the 20 ms glide on or off', () => {
    expect([hoverAnimFrom(20), hoverAnimFrom(1), hoverAnimFrom(500), hoverAnimFrom(0), hoverAnimFrom('20'), hoverAnimFrom(null)])
      .toEqual([20, 20, 20, 0, 0, 0]);
  });

  it('eases out from the drawn rectangle and ends exactly on the target', () => {
    expect(interpolate(R(0, 0, 10, 10), R(100, 0, 10, 10), 0.5).x).toBe(75);
    const m = manualClock();
    const drawn: Array<{ x: number }> = [];
    const motion = new HighlightMotion(m.clock, (r) => drawn.push(r));
    motion.moveTo(R(0, 0, 10, 10), 20); // nothing drawn yet: jumps
    expect(drawn).toEqual([R(0, 0, 10, 10)]);
    motion.moveTo(R(100, 0, 10, 10), 20);
    m.frame(10);
    expect(drawn.at(-1)!.x).toBe(75);
    // A new target restarts from where the drawing is, with its own 20 ms.
    motion.moveTo(R(75, 50, 10, 10), 20);
    m.frame(20);
    expect(drawn.at(-1)).toEqual(R(75, 37.5, 10, 10));
    m.frame(30);
    expect(drawn.at(-1)).toEqual(R(75, 50, 10, 10));
    expect(motion.running).toBe(false);
  });

  it('without a glide every target is drawn at once', () => {
    const m = manualClock();
    const drawn: unknown[] = [];
    const motion = new HighlightMotion(m.clock, (r) => drawn.push(r));
    motion.moveTo(R(0, 0, 1, 1), 0);
    motion.moveTo(R(5, 5, 1, 1), 0);
    expect(drawn).toEqual([R(0, 0, 1, 1), R(5, 5, 1, 1)]);
  });
});
