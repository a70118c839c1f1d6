import { describe, expect, it } from 'vitest';

import { magnifierSource } from './magnifier-source';

const stage = { width: 800, height: 600 };

describe('magnifierSource', () => {
  it.each([
    { name: 'radius 60 at zoom 2: a 60 px square round the centre', c: { x: 400, y: 300 }, r: 60, z: 2, want: { x: 370, y: 270, side: 60 } },
    { name: 'radius 60 at zoom 5: a 24 px square', c: { x: 400, y: 300 }, r: 60, z: 5, want: { x: 388, y: 288, side: 24 } },
    { name: 'at the left edge it keeps the leftmost strip', c: { x: 10, y: 300 }, r: 60, z: 2, want: { x: 0, y: 270, side: 60 } },
    { name: 'at the bottom right corner it keeps the last square', c: { x: 795, y: 598 }, r: 60, z: 2, want: { x: 740, y: 540, side: 60 } },
    { name: 'a square larger than the stage starts at the corner', c: { x: 400, y: 300 }, r: 800, z: 1.5, want: { x: 0, y: 0, side: 1600 / 1.5 } },
  ])('$name', ({ c, r, z, want }) => {
    expect(magnifierSource(c, r, z, stage)).toEqual(want);
  });
});
