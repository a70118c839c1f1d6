import { describe, expect, it } from 'vitest';

import {
  chooseRatio, chooseSize, cleanPresets, currentSizeKnown, initialBounds, initialState, loadPrefs, setLock, snap, swap,
  toPrefs, typedDelay, typeWidth, type ShotState,
} from './model';

const locked = (ratio: string, w = 1920, h = 1080): ShotState => ({ ...initialState(), ratioOn: true, ratio, w, h });

describe('sizes under a locked ratio', () => {
  it.each([
    ['16:9', 1000, 1000, 563],      // 562.5 goes up
    ['9:16', 30000, 22500, 40000],  // the height would pass the limit: the width gives way
    ['1:1', 0, 1, 1],
  ])('%s: typing width %d gives %d × %d', (ratio, typed, w, h) => {
    const s = locked(ratio);
    typeWidth(s, typed);
    expect([s.w, s.h]).toEqual([w, h]);
  });

  it('swapping flips the ratio when its mirror is a choice, else becomes custom', () => {
    const s = locked('16:9');
    swap(s);
    expect([s.w, s.h, s.ratio]).toEqual([1080, 1920, '9:16']);
    const wide = locked('21:9', 2100, 900);
    swap(wide);
    expect(wide.ratio).toBe('custom');
    expect(wide.customRatio).toBeCloseTo(900 / 2100);
    const off = { ...initialState(), sizeOn: false };
    swap(off);
    expect([off.w, off.h]).toEqual([1920, 1080]);
  });

  it('choosing a size keeps it and lets the ratio follow', () => {
    const s = locked('16:9');
    chooseSize(s, '1024x768', initialBounds());
    expect([s.w, s.h, s.ratio]).toEqual([1024, 768, 'custom']);
    expect(s.customRatio).toBeCloseTo(4 / 3);
  });

  it('locking at "custom" takes the current size as the ratio; choosing "custom" too', () => {
    const s = { ...initialState(), ratio: 'custom', w: 800, h: 400 };
    setLock(s, true);
    expect([s.w, s.h, s.customRatio]).toEqual([800, 400, 2]);
    chooseRatio(s, '4:3');
    expect([s.w, s.h]).toEqual([800, 600]);
  });
});

describe('size list', () => {
  it('the current screen sets position and size from the monitor', () => {
    const s = initialState();
    chooseSize(s, 'screen', { ...initialBounds(), monitor: [-1920, 0, 1920, 1080] });
    expect([s.posOn, s.x, s.y, s.w, s.h, s.sizeOn]).toEqual([true, -1920, 0, 1920, 1080, true]);
    const noMonitor = initialState();
    chooseSize(noMonitor, 'screen', { ...initialBounds(), width: 3840, height: 1080 });
    expect([noMonitor.posOn, noMonitor.w, noMonitor.h]).toEqual([false, 3840, 1080]);
  });

  it('saved sizes are cleaned of non-objects, built-in sizes and repeats', () => {
    expect(cleanPresets([{ w: 800, h: 601 }, 5, null, [1, 2], { w: 1920, h: 1080 }, { w: 800.4, h: 601 }, { w: 0, h: 99999 }]))
      .toEqual([{ w: 800, h: 601 }, { w: 1, h: 40000 }]);
  });

  it('a built-in or saved size is already known', () => {
    const s = initialState();
    expect(currentSizeKnown(s)).toBe(true);
    s.w = 1000;
    expect(currentSizeKnown(s)).toBe(false);
    s.presets = [{ w: 1000, h: 1080 }];
    expect(currentSizeKnown(s)).toBe(true);
  });
});

describe('values', () => {
  it.each([
    [12.34, 12.3], [59.96, 60], [-1, 0], [Number.NaN, 0], ['5', 0], [0.25, 0.3],
  ])('delay %s becomes %s', (typed, shown) => expect(typedDelay(typed)).toBe(shown));

  it('snap rounds halves up and holds the bounds', () => {
    expect(snap(2.5, 1, 10)).toBe(3);
    expect(snap(-2.5, -10, 10)).toBe(-2);
    expect(snap(Infinity, 1, 10)).toBe(1);
    expect(snap(50, 1, 10)).toBe(10);
  });

  it('loading takes unknown ratios as 16:9 and the record goes back in field order', () => {
    const s = initialState();
    loadPrefs(s, { pos_on: 1, x: 99999, y: -5, size_on: true, w: 0, h: 600, ratio: '5:4', delay_on: true, delay_sec: 75,
      custom_presets: [{ w: 800, h: 600 }] });
    expect([s.posOn, s.x, s.w, s.ratio, s.delay, s.presets.length]).toEqual([true, 20000, 1, '16:9', 60, 0]);
    expect(Object.keys(toPrefs(s))).toEqual(['pos_on', 'x', 'y', 'size_on', 'w', 'h', 'ratio_on', 'ratio', 'delay_on',
      'delay_sec', 'custom_presets']);
  });
});
