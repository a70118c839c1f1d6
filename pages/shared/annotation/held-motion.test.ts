import { describe, expect, it } from 'vitest';

import { advanceHeldKey, frameDt, heldKey, holdSpeed } from './held-motion';

// Runs frames of 16 ms from `from` to `to` and returns the units applied.
function hold(k = heldKey(0), from = 16, to = 2000, scale = 1): number[] {
  const units: number[] = [];
  let prev: number | null = null;
  for (let t = from; t <= to; t += 16) {
    units.push(advanceHeldKey(k, t, frameDt(t, prev), scale));
    prev = t;
  }
  return units;
}

describe('held-key motion', () => {
  it('waits 700 ms, then speeds up to 900 px/s after about 0.93 s', () => {
    const units = hold();
    const before = units.slice(0, Math.floor(700 / 16) - 1);
    expect(before.every((u) => u === 0)).toBe(true);
    expect(holdSpeed(0)).toBe(60);
    expect(holdSpeed(933.4)).toBe(900);
    expect(holdSpeed(5000)).toBe(900);
    const lastSecond = units.slice(-Math.round(300 / 16)).reduce((a, b) => a + b, 0);
    expect(lastSecond).toBeGreaterThanOrEqual(260); // ≈ 900 px/s over the last 0.3 s
  });

  it('starts at once when the system key repeat has begun', () => {
    const k = heldKey(0);
    k.repeating = true;
    const units = hold(k, 16, 500);
    expect(units.reduce((a, b) => a + b, 0)).toBeGreaterThan(0);
  });

  it('counts pointer keys in physical pixels', () => {
    const one = hold(heldKey(0), 16, 1500).reduce((a, b) => a + b, 0);
    const two = hold(heldKey(0), 16, 1500, 2).reduce((a, b) => a + b, 0);
    expect(Math.abs(two - 2 * one)).toBeLessThanOrEqual(1);
  });

  it('takes 16 ms for the first frame and at most 50 ms for any other', () => {
    expect([frameDt(1000, null), frameDt(1000, 990), frameDt(1000, 500)]).toEqual([16, 10, 50]);
  });
});
