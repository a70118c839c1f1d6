import { describe, expect, it } from 'vitest';

import { layoutText, MAX_TEXT_WIDTH } from './text-picture';

// Every character 8 px wide.
const measure = (s: string) => [...s].length * 8;

describe('text pictures', () => {
  it('gives a short or empty text its minimum size', () => {
    expect(layoutText('', measure)).toEqual({ lines: [''], width: 40, height: 45 });
    expect(layoutText('hi', measure)).toMatchObject({ width: 40, height: 45 });
    expect(layoutText('hello world', measure)).toMatchObject({ width: 112, height: 45 });
  });

  it('splits lines at every kind of line break and keeps empty ones', () => {
    expect(layoutText('a\r\nb\rc\n\nd', measure).lines).toEqual(['a', 'b', 'c', '', 'd']);
    expect(layoutText('a\r\nb\rc\n\nd', measure).height).toBe(5 * 21 + 24);
  });

  it('breaks a long line by character, never wider than 576 px', () => {
    const long = 'x'.repeat(1000);
    const layout = layoutText(long, measure);
    expect(layout.lines.every((l) => measure(l) <= MAX_TEXT_WIDTH)).toBe(true);
    expect(layout.lines.join('')).toBe(long);
    expect(layout.lines[0]).toHaveLength(72);
    expect(layout.width).toBe(600);
  });

  it('breaks by code point, so a surrogate pair stays whole', () => {
    const layout = layoutText('😀'.repeat(100), measure);
    expect(layout.lines.every((l) => !/[\ud800-\udbff]$/.test(l))).toBe(true);
  });

  it('gives a character wider than the line a piece of its own', () => {
    const wide = (s: string) => (s.includes('W') ? 1000 : [...s].length * 8);
    expect(layoutText('abWcd', wide).lines).toEqual(['ab', 'W', 'cd']);
  });
});
