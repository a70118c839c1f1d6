import { describe, expect, it, vi } from 'vitest';

import { AUTO_HIDE_MS, FADE_MS, cardTimer } from './card-timer';

function fakeTimers() {
  let now = 0;
  let next = 1;
  const pending = new Map<number, { at: number; fn: () => void }>();
  return {
    timers: {
      set: (fn: () => void, ms: number) => {
        pending.set(next, { at: now + ms, fn });
        return next++;
      },
      clear: (id: number) => void pending.delete(id),
    },
    advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const due = [...pending.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        pending.delete(due[0]);
        now = due[1].at;
        due[1].fn();
      }
      now = end;
    },
  };
}

describe('notify-guide card timer', () => {
  it('hides after the auto-hide time and the fade', () => {
    const f = fakeTimers();
    const hide = vi.fn();
    const t = cardTimer(() => undefined, hide, f.timers);
    t.start();
    f.advance(AUTO_HIDE_MS + FADE_MS - 1);
    expect(hide).not.toHaveBeenCalled();
    f.advance(1);
    expect(hide).toHaveBeenCalledTimes(1);
  });

  it('the pointer on the card stops the timer and leaving restarts it in full', () => {
    const f = fakeTimers();
    const hide = vi.fn();
    const t = cardTimer(() => undefined, hide, f.timers);
    t.start();
    f.advance(8000);
    t.pointerEnter();
    f.advance(60_000);
    t.pointerLeave();
    f.advance(AUTO_HIDE_MS);
    expect(hide).not.toHaveBeenCalled();
    f.advance(FADE_MS);
    expect(hide).toHaveBeenCalledTimes(1);
  });

  it('a ping during the fade keeps the card and restarts the timer', () => {
    const f = fakeTimers();
    const hide = vi.fn();
    const fading: boolean[] = [];
    const t = cardTimer((on) => fading.push(on), hide, f.timers);
    t.start();
    t.hide();
    f.advance(100);
    t.ping();
    f.advance(AUTO_HIDE_MS - 1);
    expect(hide).not.toHaveBeenCalled();
    expect(fading).toEqual([true, false]);
  });
});
