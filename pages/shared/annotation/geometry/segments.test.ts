import { describe, expect, it } from 'vitest';

import { distanceToSegment, nearPolyline } from './segments';

describe('distance to segments', () => {
  it('is clamped to the segment ends', () => {
    expect(distanceToSegment({ x: -3, y: 4 }, { x: 0, y: 0 }, { x: 10, y: 0 })).toBe(5);
    expect(distanceToSegment({ x: 5, y: 4 }, { x: 0, y: 0 }, { x: 10, y: 0 })).toBe(4);
  });

  it.each([
    [{ x: 50, y: 10 }, true],
    [{ x: 50, y: 10.01 }, false],
    [{ x: 100, y: 60 }, true],
    [{ x: 60, y: 40 }, false],
  ])('a band of 20 around an L-shaped line: %o → %s', (p, hit) => {
    expect(nearPolyline(p, [0, 0, 100, 0, 100, 100], 20)).toBe(hit);
  });

  it('treats a single point as a segment of no length', () => {
    expect(nearPolyline({ x: 3, y: 4 }, [0, 0], 10)).toBe(true);
    expect(nearPolyline({ x: 3, y: 4 }, [], 10)).toBe(false);
  });
});
