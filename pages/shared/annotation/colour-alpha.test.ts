import { describe, expect, it } from 'vitest';

import { colourAlpha } from './colour-alpha';

describe('colour tile opacity', () => {
  it.each([
    ['#ED1C24', 1],
    ['#4F7CFF80', 0x80 / 255],
    ['#f008', 0x88 / 255],
    ['rgba(10, 20, 30, 0.25)', 0.25],
    ['hsla(10, 20%, 30%, 40%)', 0.4],
    ['rgb(10 20 30 / 0.5)', 0.5],
    ['hsl(10 20% 30% / 70%)', 0.7],
    ['rgba(1, 2, 3, 7)', 1],
    ['rgba(1, 2, 3, -2)', 0],
    ['rgb(1, 2, 3)', 1],
    ['hsl(1, 2%, 3%)', 1],
    ['red', 1],
    ['', 1],
  ])('%s → %f', (c, want) => {
    expect(colourAlpha(c)).toBeCloseTo(want, 5);
  });
});
