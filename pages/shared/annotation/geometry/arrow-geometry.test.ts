import { describe, expect, it } from 'vitest';

import { arrowFigures, arrowHitWidth, headSize } from './arrow-geometry';

const round = (v: unknown) => JSON.parse(JSON.stringify(v, (_, x) => (typeof x === 'number' ? Math.round(x * 1000) / 1000 : x)));

describe('arrow geometry', () => {
  it.each([[1, 12.5], [3, 17.5], [50, 135]])('head length and width at width %d is %d', (w, L) => {
    expect(headSize(w)).toBe(L);
  });

  it('a double arrow of width 3 over 100 px has 17.5 heads and a flat shaft 12.425 px inside each end', () => {
    const f = round(arrowFigures([0, 0, 100, 0], 3, 'double'));
    expect(f.shaft).toEqual({ points: [{ x: 12.425, y: 0 }, { x: 87.575, y: 0 }], cap: 'butt' });
    expect(f.polygons).toEqual([
      [{ x: 0, y: 0 }, { x: 17.5, y: -8.75 }, { x: 12.425, y: 0 }, { x: 17.5, y: 8.75 }],
      [{ x: 100, y: 0 }, { x: 82.5, y: 8.75 }, { x: 87.575, y: 0 }, { x: 82.5, y: -8.75 }],
    ]);
  });

  it('a single arrow pulls its last point back to the notch and keeps round caps', () => {
    const f = round(arrowFigures([0, 0, 0, 100], 2, 'single'));
    expect(f.shaft).toEqual({ points: [{ x: 0, y: 0 }, { x: 0, y: 89.35 }], cap: 'round' });
    expect(f.polygons).toHaveLength(1);
    expect(f.polygons[0][0]).toEqual({ x: 0, y: 100 });
  });

  it('a plain two-point arrow is a wedge of the stroke width to the notch, then the head', () => {
    const f = round(arrowFigures([0, 0, 100, 0], 4, 'plain'));
    expect(f.shaft).toBeNull();
    expect(f.polygons[0]).toEqual([{ x: 0, y: 0 }, { x: 85.8, y: 2 }, { x: 85.8, y: -2 }]);
    expect(f.polygons[1][0]).toEqual({ x: 100, y: 0 });
  });

  it('a plain arrow whose start is at the notch has no wedge', () => {
    expect(arrowFigures([0, 0, 14.2, 0], 4, 'plain').polygons).toHaveLength(1);
  });

  it('a plain arrow of several points is drawn like a single one, head included', () => {
    const f = arrowFigures([0, 0, 50, 0, 50, 50], 3, 'plain');
    expect(f.shaft?.points).toHaveLength(3);
    expect(f.polygons).toHaveLength(1);
  });

  it.each(['single', 'plain', 'double'] as const)('two points under 0.5 apart give only a dot of the width (%s)', (kind) => {
    expect(arrowFigures([10, 10, 10.3, 10.2], 6, kind)).toEqual({ shaft: null, polygons: [], dot: { at: { x: 10.3, y: 10.2 }, diameter: 6 } });
  });

  it('a head after two coinciding last vertices points along +x', () => {
    const f = round(arrowFigures([0, 0, 40, 30, 40, 30], 3, 'single'));
    expect(f.polygons[0]).toEqual([{ x: 40, y: 30 }, { x: 22.5, y: 38.75 }, { x: 27.575, y: 30 }, { x: 22.5, y: 21.25 }]);
  });

  it('draws nothing from fewer than two points, and is hit on a band of max(2w, 20)', () => {
    expect(arrowFigures([5, 5], 3, 'single')).toEqual({ shaft: null, polygons: [], dot: null });
    expect([arrowHitWidth(3), arrowHitWidth(15)]).toEqual([20, 30]);
  });
});
