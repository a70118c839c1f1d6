import { describe, expect, it } from 'vitest';

import { handleOpacity, moveRegion, nudgeRegion, regionResizeRule, regionZone } from './region-rules';

const r = { x: 100, y: 100, w: 200, h: 150 };
const stage = { x: 0, y: 0, w: 800, h: 600 };

describe('region resize toward a point', () => {
  it.each([
    ['w past the right edge stops 1 px short', 'w', { x: 500, y: 0 }, { x: 299, y: 100, w: 1, h: 150 }],
    ['e beyond the stage is clamped', 'e', { x: 900, y: 0 }, { x: 100, y: 100, w: 700, h: 150 }],
    ['nw moves two sides', 'nw', { x: 50, y: 60 }, { x: 50, y: 60, w: 250, h: 190 }],
    ['s above the top stops 1 px below it', 's', { x: 0, y: 10 }, { x: 100, y: 100, w: 200, h: 1 }],
    ['n leaves the other sides', 'n', { x: 999, y: -40 }, { x: 100, y: 0, w: 200, h: 250 }],
  ])('%s', (_, dir, p, expected) => {
    expect(regionResizeRule(r, dir, p, stage)).toEqual(expected);
  });
});

describe('region zones', () => {
  it.each([
    [{ x: 200, y: 170 }, { kind: 'inside' }],
    [{ x: 104, y: 170 }, { kind: 'edge', dir: 'w', near: true }],
    [{ x: 298, y: 102 }, { kind: 'edge', dir: 'ne', near: true }],
    [{ x: 50, y: 170 }, { kind: 'edge', dir: 'w', near: false }],
    [{ x: 295, y: 259 }, { kind: 'edge', dir: 'se', near: true }],
    [{ x: 291, y: 259 }, { kind: 'edge', dir: 's', near: true }],
    [{ x: 200, y: 261 }, { kind: 'edge', dir: 's', near: false }],
  ])('%o', (p, zone) => {
    expect(regionZone(r, p)).toEqual(zone);
  });
});

describe('moving and nudging', () => {
  it('a move keeps the size and stays inside the stage', () => {
    expect(moveRegion(r, -500, 1000, 800, 600)).toEqual({ x: 0, y: 450, w: 200, h: 150 });
  });

  it.each([
    ['move right', 'move', 1, 0, 5, { x: 105, y: 100, w: 200, h: 150 }],
    ['expand left at the stage edge does nothing', 'expand', -1, 0, 5, { x: 0, y: 100, w: 200, h: 150 }, { x: 0 }],
    ['expand right is capped by the stage', 'expand', 1, 0, 900, { x: 100, y: 100, w: 700, h: 150 }],
    ['expand up', 'expand', 0, -1, 30, { x: 100, y: 70, w: 200, h: 180 }],
    ['shrink right keeps 8 px', 'shrink', 1, 0, 1, { x: 100, y: 100, w: 8, h: 150 }, { w: 8 }],
    ['shrink left moves the left edge by at most w - 8', 'shrink', -1, 0, 500, { x: 292, y: 100, w: 8, h: 150 }],
    ['shrink down', 'shrink', 0, 1, 10, { x: 100, y: 100, w: 200, h: 140 }],
    // A region under 8 px (a 3 px one at the stage's right edge) does not grow past it.
    ['shrink right leaves a side under 8 px as it is', 'shrink', 1, 0, 1, { x: 795, y: 100, w: 3, h: 150 }, { x: 795, w: 3 }],
    ['shrink down leaves a side under 8 px as it is', 'shrink', 0, 1, 1, { x: 100, y: 596, w: 200, h: 2 }, { y: 596, h: 2 }],
  ] as const)('%s', (_, action, dx, dy, n, expected, over: object = {}) => {
    expect(nudgeRegion({ ...r, ...over }, action, dx, dy, n, 800, 600)).toEqual(expected);
  });
});

describe('handle visibility', () => {
  it.each([
    [{ w: 50, h: 50 }, 2, 0, 1],
    [{ w: 49.9, h: 300 }, 2, 0, 0],
    [{ w: 300, h: 300 }, 1, 4, 0],
  ])('%o at ratio %d, corner radius %d → %d', (size, ratio, radius, opacity) => {
    expect(handleOpacity({ x: 0, y: 0, ...size }, ratio, radius)).toBe(opacity);
  });
});
