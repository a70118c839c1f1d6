import { describe, expect, it } from 'vitest';

import { monitorFor, placeBars } from './bar-layout';

const monitors = [
  { left: 0, top: 0, width: 800, height: 600 },
  { left: 800, top: 0, width: 1000, height: 700 },
];
const page = { width: 1800, height: 700 };
const tb = { width: 300, height: 40 };
const sb = { width: 420, height: 36 };

describe('bar placement', () => {
  it('puts the tool bar alone below the region, right-aligned with it', () => {
    expect(placeBars({ x: 100, y: 100, w: 400, h: 200 }, tb, null, monitors, page)).toEqual({
      toolbarPos: { left: 200, top: 308 }, subbarPos: { left: 200, top: 356 },
    });
  });

  it('aligns the wider option bar and stacks it 8 px under the tool bar', () => {
    expect(placeBars({ x: 100, y: 100, w: 400, h: 200 }, tb, sb, monitors, page)).toEqual({
      toolbarPos: { left: 80, top: 308 }, subbarPos: { left: 80, top: 356 },
    });
  });

  it('goes above a region that touches its monitor bottom', () => {
    expect(placeBars({ x: 100, y: 400, w: 400, h: 200 }, tb, sb, monitors, page).toolbarPos).toEqual({ left: 80, top: 308 });
  });

  it('stays inside a region filling the monitor, 4 px from its bottom edge', () => {
    expect(placeBars({ x: 0, y: 0, w: 800, h: 600 }, tb, sb, monitors, page).toolbarPos).toEqual({ left: 376, top: 512 });
  });

  it('is clamped into the monitor of the region centre, here the second one', () => {
    expect(placeBars({ x: 820, y: 10, w: 100, h: 50 }, tb, null, monitors, page).toolbarPos).toEqual({ left: 804, top: 68 });
  });

  it('uses 360 × 44 before the bar has been laid out', () => {
    expect(placeBars({ x: 400, y: 100, w: 300, h: 100 }, null, null, [], { width: 800, height: 600 }).toolbarPos)
      .toEqual({ left: 340, top: 208 });
  });

  it('takes the nearest monitor when the centre lies on none, the page when none is known', () => {
    expect(monitorFor(2000, 100, monitors, page)).toBe(monitors[1]);
    expect(monitorFor(5, 5, [], page)).toEqual({ left: 0, top: 0, width: 1800, height: 700 });
  });
});

// One 1920 × 1080 monitor beside a 1280 × 1024 one on its right; bars 600 × 44 and 520 × 44.
describe('bar placement near monitor edges', () => {
  const two = [{ left: 0, top: 0, width: 1920, height: 1080 }, { left: 1920, top: 0, width: 1280, height: 1024 }];
  const desk = { width: 3200, height: 1080 };
  const bar = { width: 600, height: 44 };
  const opts = { width: 520, height: 44 };
  it.each([
    ['room below: just under the region, right edges aligned', { x: 800, y: 200, w: 700, h: 300 }, true, { left: 900, top: 508 }],
    ['tool bar alone below', { x: 800, y: 200, w: 700, h: 300 }, false, { left: 900, top: 508 }],
    ['touching the bottom: above the region', { x: 800, y: 700, w: 700, h: 380 }, true, { left: 900, top: 596 }],
    ['block just fits below, 4 px from the bottom', { x: 800, y: 600, w: 700, h: 372 }, true, { left: 900, top: 980 }],
    ['one pixel short below: above', { x: 800, y: 600, w: 700, h: 373 }, true, { left: 900, top: 496 }],
    ['whole monitor: inside, 4 px from its bottom', { x: 0, y: 0, w: 1920, h: 1080 }, true, { left: 1316, top: 980 }],
    ['narrower region than the bar near the left edge: 4 px from the left', { x: 10, y: 100, w: 200, h: 100 }, false, { left: 4, top: 208 }],
    ['second monitor, its shorter bottom', { x: 2000, y: 700, w: 300, h: 324 }, true, { left: 1924, top: 596 }],
    ['region centre on the second monitor, clamped to its left edge', { x: 1900, y: 100, w: 400, h: 100 }, false, { left: 1924, top: 208 }],
    ['no monitors: the page', { x: 2600, y: 900, w: 500, h: 150 }, false, { left: 2500, top: 848 }],
  ])('%s', (_name, region, withOptions, want) => {
    const monitors = _name.startsWith('no monitors') ? [] : two;
    const got = placeBars(region, bar, withOptions ? opts : null, monitors, desk);
    expect(got.toolbarPos).toEqual(want);
    expect(got.subbarPos).toEqual({ left: want.left, top: want.top + 44 + 8 });
  });
});
