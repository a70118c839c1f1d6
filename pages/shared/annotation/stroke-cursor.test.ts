import { describe, expect, it } from 'vitest';

import { strokeCursor, strokeCursorGeometry } from './stroke-cursor';

const svgOf = (css: string) => decodeURIComponent(/data:image\/svg\+xml,([^"]+)"/.exec(css)![1]);

describe('stroke cursor', () => {
  it.each([
    [1, { r: 1.5, t: 5.5, e: 10.5, h: 14 }],
    [3, { r: 1.5, t: 5.5, e: 10.5, h: 14 }],
    [20, { r: 10, t: 14, e: 19, h: 22 }],
  ])('width %d', (w, g) => {
    expect(strokeCursorGeometry(w)).toEqual(g);
  });

  it('is a 2h picture with its hot spot in the middle and the crosshair as fallback', () => {
    const css = strokeCursor('#ED1C24', 20);
    expect(css.endsWith('") 22 22, crosshair')).toBe(true);
    const svg = svgOf(css);
    expect(svg).toContain('width="44" height="44"');
    expect(svg).toContain('<circle cx="22" cy="22" r="10" fill="#ED1C24"/>');
    expect(svg).toContain('M22 8L22 3');
  });

  it('lets no foreign markup into the picture through the colour', () => {
    expect(svgOf(strokeCursor('"/><script>x</script>', 3))).not.toContain('script');
  });
});
