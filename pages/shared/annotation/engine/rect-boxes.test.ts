// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';

import { allOf, hideBoxes, makeBoxes, placeAlong, placeAround, placeBefore, type Box } from './rect-boxes';

const stage = { width: 800, height: 600 };
const shown = (d: HTMLDivElement) => d.style.display !== 'none';
const boxOf = (d: HTMLDivElement): Box =>
  ({ x: parseFloat(d.style.left), y: parseFloat(d.style.top), w: parseFloat(d.style.width), h: parseFloat(d.style.height) });
const area = (b: Box) => b.w * b.h;
const overlap = (a: Box, b: Box) =>
  Math.max(0, Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x)) * Math.max(0, Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y));
const inside = (p: { x: number; y: number }, b: Box) => p.x >= b.x && p.y >= b.y && p.x < b.x + b.w && p.y < b.y + b.h;

// The sides as rectangles, after checking that no two of them cover the same pixel.
function sides(boxes: ReturnType<typeof makeBoxes>): Box[] {
  const all = boxes.sides.filter(shown).map(boxOf);
  for (let i = 0; i < all.length; i++) for (let j = i + 1; j < all.length; j++) expect(overlap(all[i], all[j])).toBe(0);
  return all;
}

describe('boxes around a rectangle (the shade)', () => {
  it.each([
    { name: 'in the middle', r: { x: 100, y: 80, w: 200, h: 150 } },
    { name: 'at the top left corner', r: { x: 0, y: 0, w: 300, h: 200 } },
    { name: 'at the bottom right corner', r: { x: 500, y: 400, w: 300, h: 200 } },
    { name: 'the whole stage', r: { x: 0, y: 0, w: 800, h: 600 } },
  ])('cover the stage but $name', ({ r }) => {
    const b = makeBoxes('black');
    placeAround(b, r, stage, 0, 'black');
    const s = sides(b);
    expect(s.reduce((n, x) => n + area(x), 0)).toBe(area({ x: 0, y: 0, w: 800, h: 600 }) - area(r));
    for (const x of s) expect(overlap(x, r)).toBe(0);
    expect(shown(b.round)).toBe(false);
  });

  it('cover the whole stage without a rectangle', () => {
    const b = makeBoxes('black');
    placeAround(b, null, stage, 20, 'black');
    expect(sides(b).reduce((n, x) => n + area(x), 0)).toBe(800 * 600);
    expect(shown(b.round)).toBe(false);
  });

  it('with rounded corners are one element whose shadow reaches every corner of the stage', () => {
    const b = makeBoxes('black');
    placeAround(b, { x: 700, y: 500, w: 50, h: 40 }, stage, 12, 'rgba(0,0,0,0.45)');
    expect(b.sides.some(shown)).toBe(false);
    expect(boxOf(b.round)).toEqual({ x: 700, y: 500, w: 50, h: 40 });
    expect(b.round.style.borderRadius).toBe('12px');
    const spread = Number(/^0(?:px)? 0(?:px)? 0(?:px)? (\d+)px/.exec(b.round.style.boxShadow)?.[1]);
    expect(spread).toBeGreaterThanOrEqual(700);
    expect(b.round.style.boxShadow).toContain('rgba(0,0,0,0.45)');
  });
});

describe('boxes along a rectangle (the outline)', () => {
  it.each([
    { r: { x: 100, y: 80, w: 200, h: 150 }, width: 3 },
    { r: { x: 0, y: 0, w: 10, h: 7 }, width: 3 },
    { r: { x: 40, y: 40, w: 300, h: 2 }, width: 2 },
  ])('are a ring $width px wide centred on the edge of $r.w × $r.h', ({ r, width }) => {
    const b = makeBoxes('blue');
    placeAlong(b, r, width, 0, 'blue');
    const s = sides(b);
    const half = width / 2;
    const outer = { x: r.x - half, y: r.y - half, w: r.w + width, h: r.h + width };
    const hole = { x: r.x + half, y: r.y + half, w: Math.max(0, r.w - width), h: Math.max(0, r.h - width) };
    expect(s.reduce((n, x) => n + area(x), 0)).toBe(area(outer) - area(hole));
    for (const x of s) expect(overlap(x, hole)).toBe(0);
    // Each edge of the rectangle runs under the stroke.
    for (const p of [{ x: r.x, y: r.y + r.h / 2 }, { x: r.x + r.w - 0.5, y: r.y + r.h / 2 }, { x: r.x + r.w / 2, y: r.y }, { x: r.x + r.w / 2, y: r.y + r.h - 0.5 }])
      expect(s.some((x) => inside(p, x))).toBe(true);
  });

  it('with rounded corners are one bordered element whose radius follows the stroke outside', () => {
    const b = makeBoxes('blue');
    placeAlong(b, { x: 100, y: 80, w: 200, h: 150 }, 3, 10, '#2080f0');
    expect(b.sides.some(shown)).toBe(false);
    expect(boxOf(b.round)).toEqual({ x: 98.5, y: 78.5, w: 203, h: 153 });
    expect(b.round.style.borderRadius).toBe('11.5px');
    expect(b.round.style.border).toContain('3px solid');
  });

  it('hide all at once, and are placed before the layer canvas they stand for', () => {
    const content = document.createElement('div');
    const canvas = document.createElement('canvas');
    content.append(document.createElement('canvas'), canvas);
    const b = makeBoxes('blue');
    placeBefore(b, content, canvas);
    placeBefore(b, content, canvas);
    expect([...content.children].indexOf(canvas)).toBe(6);
    expect(allOf(b).every((d) => d.parentElement === content)).toBe(true);
    placeAlong(b, { x: 1, y: 1, w: 50, h: 50 }, 3, 0, 'blue');
    hideBoxes(b);
    expect(allOf(b).some(shown)).toBe(false);
  });

  it('stay where they are when placed again, and come back together in order when moved', () => {
    const content = document.createElement('div');
    const canvas = document.createElement('canvas');
    content.append(canvas);
    const b = makeBoxes('blue');
    placeBefore(b, content, canvas);
    const inOrder = () => expect([...content.children].slice(-6)).toEqual([...allOf(b), canvas]);
    inOrder();
    const moves = vi.spyOn(content, 'insertBefore');
    placeBefore(b, content, canvas);
    expect(moves).not.toHaveBeenCalled();
    // Another element slipped in among them: only what is out of place moves.
    content.insertBefore(document.createElement('div'), b.sides[2]);
    moves.mockClear();
    placeBefore(b, content, canvas);
    inOrder();
    expect(moves.mock.calls.length).toBeLessThan(allOf(b).length);
  });
});
