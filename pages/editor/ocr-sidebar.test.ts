import { describe, expect, it } from 'vitest';

import { layoutAt } from './layout';
import { draggedSidebarWidth, placedAt, placeOcrLines, storedSidebarWidth } from './ocr-sidebar';

describe('side bar width', () => {
  it.each([
    [null, 320],
    ['', 320],
    ['abc', 320],
    ['199', 320],
    ['200', 200],
    ['455.5', 455.5],
    ['Infinity', 320],
  ])('stored %j reads as %d', (raw, width) => {
    expect(storedSidebarWidth(raw)).toBe(width);
  });

  it.each([
    // start, dx, content width, rtl, width
    [320, -100, 1200, false, 420], // pointer left over the canvas: wider
    [320, 100, 1200, false, 220],
    [320, 500, 1200, false, 200], // never below 200
    [320, -900, 1200, false, 800], // the canvas keeps 400
    [320, -100, 1200, true, 220], // mirrored page: the handle faces right
    [320, 300, 500, false, 200], // a narrow page still leaves the bar its least width
  ])('from %d moved %d in %d (rtl %s) → %d', (start, dx, content, rtl, width) => {
    expect(draggedSidebarWidth(start, dx, content, rtl)).toBe(width);
  });
});

describe('text lines over the picture', () => {
  const line = { text: 'Total', x: 400, y: 300, w: 800, h: 100, left: 0, top: 0, width: 0, height: 0 };

  it('follows the picture from zoom to zoom and back', () => {
    const picture = { width: 4000, height: 3000 };
    const container = { width: 1200, height: 700 };
    const fit = layoutAt(picture, container, 0.2);
    const at = (l: ReturnType<typeof layoutAt>) => placeOcrLines([line], { ...l, ratio: picture.width / l.dispW });
    const a = at(fit);
    expect(a.lines[0]).toMatchObject({ left: fit.offX + 80, top: fit.offY + 60, width: 160, height: 20 });
    expect(a.sel).toEqual({ x: fit.offX, y: fit.offY, width: 800, height: 600 });
    expect(a.scaleRatio).toBe(5);
    const big = at(layoutAt(picture, container, 1));
    expect(big.lines[0]).toMatchObject({ left: 400, top: 300, width: 800, height: 100 });
    // The physical box is kept, so going back gives the first placement exactly.
    expect(at(fit).lines[0]).toEqual(placeOcrLines(big.lines, { ...fit, ratio: 5 }).lines[0]);
  });

  it('knows a placement made at the layout, and one made at another', () => {
    const lay = { ...layoutAt({ width: 900, height: 260 }, { width: 1200, height: 700 }, 0.9), ratio: 900 / 810 };
    const placed = placeOcrLines([line], lay);
    expect(placedAt(placed, lay)).toBe(true);
    // The side bar took room: the same zoom, the picture further left.
    const narrower = { ...layoutAt({ width: 900, height: 260 }, { width: 880, height: 700 }, 0.9), ratio: lay.ratio };
    expect(placedAt(placed, narrower)).toBe(false);
    expect(placedAt(placed, { ...lay, ratio: 2 })).toBe(false);
  });
});
