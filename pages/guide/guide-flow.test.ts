import { describe, expect, it, vi } from 'vitest';

import { GUIDE_STEPS, guideFlow, keyMove, primaryLabel, showsBack } from './guide-flow';

describe('guide flow', () => {
  it('labels the primary button by step and hides back on the first', () => {
    expect(primaryLabel(0)).toBe('guide.start');
    expect(primaryLabel(3)).toBe('guide.next');
    expect(primaryLabel(GUIDE_STEPS.length - 1)).toBe('guide.finish');
    expect(showsBack(0)).toBe(false);
    expect(showsBack(1)).toBe(true);
  });

  it.each([
    ['ArrowRight', false, 'next'],
    ['ArrowLeft', false, 'back'],
    ['ArrowRight', true, 'back'],
    ['ArrowLeft', true, 'next'],
    ['Escape', true, 'finish'],
    ['Enter', false, null],
  ] as const)('key %s (rtl %s) moves %s', (key, rtl, move) => {
    expect(keyMove(key, rtl)).toBe(move);
  });

  it('the last step finishes once however often it is asked', async () => {
    const finish = vi.fn().mockResolvedValue(null);
    const flow = guideFlow(() => undefined, finish, vi.fn());
    flow.go(99);
    expect(flow.index()).toBe(GUIDE_STEPS.length - 1);
    flow.next();
    await flow.finish();
    flow.next();
    expect(finish).toHaveBeenCalledTimes(1);
  });

  it('a failed finish is logged and the page closes its own window', async () => {
    const close = vi.fn().mockResolvedValue(undefined);
    const log = vi.fn();
    const flow = guideFlow(() => undefined, () => Promise.reject(new Error('disk full')), close, log);
    await flow.finish();
    expect(log).toHaveBeenCalledWith('结束引导失败', expect.any(Error));
    expect(close).toHaveBeenCalledTimes(1);
  });

  it('back stops at the first step', () => {
    const seen: number[] = [];
    const flow = guideFlow((i) => seen.push(i), vi.fn(), vi.fn());
    flow.back();
    flow.next();
    flow.back();
    expect(seen).toEqual([0, 1, 0]);
  });
});
