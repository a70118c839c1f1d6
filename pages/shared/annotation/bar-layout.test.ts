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
