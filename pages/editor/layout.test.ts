import { describe, expect, it } from 'vitest';

import { clampPercent, fitZoom, layoutAt, maxPercentFor, MAX_STAGE_AREA, moveAnnotations, saveTarget, type AttrNode } from './layout';

function node(className: string, attrs: Record<string, unknown>): AttrNode & { attrs: Record<string, unknown> } {
  return {
    attrs: { ...attrs },
    getClassName: () => className,
    getAttrs() { return this.attrs; },
    setAttrs(a) { Object.assign(this.attrs, a); },
  };
}

const container = { width: 1200, height: 760 };
const big = { width: 4000, height: 3000 };

describe('layout', () => {
  it('fits a large picture with a margin and never enlarges a small one', () => {
    expect(fitZoom(big, container)).toBeCloseTo((760 - 24) / 3000);
    expect(Math.round(fitZoom(big, container) * 100)).toBe(25);
    expect(fitZoom({ width: 100, height: 80 }, container)).toBe(1);
    expect(fitZoom(big, { width: 10, height: 10 })).toBe(1); // no room: not a negative zoom
    expect(fitZoom({ width: 0, height: 0 }, container)).toBe(1);
  });

  it('centres the picture on a stage at least as large as the container', () => {
    const small = layoutAt(big, container, 0.25);
    expect(small).toMatchObject({ dispW: 1000, dispH: 750, stageW: 1200, stageH: 760, offX: 100, offY: 5 });
    const large = layoutAt(big, container, 4);
    expect(large).toMatchObject({ dispW: 16000, dispH: 12000, stageW: 16000, stageH: 12000, offX: 0, offY: 0 });
    expect(layoutAt({ width: 1, height: 1 }, container, 0.1)).toMatchObject({ dispW: 1, dispH: 1 });
  });

  it("keeps a large picture's stage within what the web view can draw", () => {
    expect(maxPercentFor({ width: 800, height: 600 })).toBe(400);
    const most = maxPercentFor(big);
    expect(most).toBe(118);
    const lay = layoutAt(big, container, most / 100);
    expect(lay.stageW * lay.stageH).toBeLessThanOrEqual(MAX_STAGE_AREA);
    expect(maxPercentFor({ width: 100000, height: 10 })).toBe(16);
    expect(maxPercentFor({ width: 30000, height: 30000 })).toBe(13);
    expect(maxPercentFor({ width: 90000, height: 90000 })).toBe(10); // never below the lowest zoom
    expect(clampPercent(400, most)).toBe(118);
  });

  it('clamps and rounds the zoom percent', () => {
    for (const [given, want] of [[5, 10], [10, 10], [400, 400], [401, 400], [33.4, 33], [Number.NaN, 100]]) {
      expect(clampPercent(given)).toBe(want);
    }
  });
});

describe('moving annotations between layouts', () => {
  const at100 = layoutAt(big, container, 1);
  const at25 = layoutAt(big, container, 0.25);
  const at400 = layoutAt(big, container, 4);

  // Where a stage point lies on the picture, in picture pixels.
  const onPicture = (x: number, y: number, l: typeof at25) => [(x - l.offX) / l.zoom, (y - l.offY) / l.zoom];

  it('keeps every kind of node where it was on the picture, there and back', () => {
    const rect = node('Rect', { x: 300, y: 200, width: 80, height: 40, strokeWidth: 4 });
    const line = node('Arrow', { x: 0, y: 0, points: [150, 100, 400, 300], strokeWidth: 6 });
    const dragged = node('Line', { x: 30, y: -20, points: [150, 100, 400, 300] });
    const stamp = node('Group', { x: 500, y: 400 });
    const text = node('Text', { x: 120, y: 130, fontSize: 20, padding: 12, offsetX: 30, offsetY: 22, _strikeOutlineW: 2 });
    const ellipse = node('Ellipse', { x: 600, y: 500, radiusX: 40, radiusY: 20 });
    const mosaic = node('Image', { x: 50, y: 60, width: 100, height: 50, pixelSize: 12, blurRadius: 8 });
    const arrow = node('Shape', { x: 0, y: 0, points: [10, 10, 90, 40], strokeWidth: 4, _arrowKind: 'single' });
    const all = [rect, line, dragged, stamp, text, ellipse, mosaic, arrow];
    const before = all.map((n) => JSON.stringify(n.attrs));
    const lineEnd = onPicture(30 + 400, -20 + 300, at25);

    moveAnnotations(all, at25, at100);
    moveAnnotations(all, at100, at400);
    const d = dragged.attrs;
    const pts = d.points as number[];
    const endNow = onPicture((d.x as number) + pts[2], (d.y as number) + pts[3], at400);
    expect(endNow[0]).toBeCloseTo(lineEnd[0]);
    expect(endNow[1]).toBeCloseTo(lineEnd[1]);
    expect(rect.attrs.width).toBeCloseTo(80 * 16);
    expect(stamp.attrs.scaleX).toBeCloseTo(16);
    expect(text.attrs.fontSize).toBeCloseTo(320);
    // Lengths fixed when a node was made scale with it: a mosaic's blocks stay as wide on the
    // picture, and so do a text's margin and an arrow head.
    expect(mosaic.attrs.pixelSize).toBeCloseTo(12 * 16);
    expect(mosaic.attrs.blurRadius).toBeCloseTo(8 * 16);
    expect(text.attrs.padding).toBeCloseTo(12 * 16);
    expect(text.attrs.offsetX).toBeCloseTo(30 * 16);
    expect(arrow.attrs._headScale).toBeCloseTo(16);

    moveAnnotations(all, at400, at25);
    all.forEach((n, i) => {
      const was = JSON.parse(before[i]) as Record<string, unknown>;
      for (const [k, v] of Object.entries(n.attrs)) {
        if (k === 'scaleX' || k === 'scaleY' || k === '_headScale') expect(v).toBeCloseTo(1);
        else if (typeof v === 'string') expect(v).toBe(was[k]);
        else if (Array.isArray(v)) v.forEach((p, j) => expect(p).toBeCloseTo((was[k] as number[])[j]));
        else expect(v).toBeCloseTo(was[k] as number);
      }
    });
  });

  it('adds no property a node did not have, and moves nothing for a broken layout', () => {
    const text = node('Text', { x: 10, y: 10 });
    moveAnnotations([text], at25, at100);
    expect(Object.keys(text.attrs).sort()).toEqual(['x', 'y']);
    const rect = node('Rect', { x: 10, y: 10, width: 5 });
    moveAnnotations([rect], { ...at25, dispW: 0 }, at100);
    expect(rect.attrs).toEqual({ x: 10, y: 10, width: 5 });
  });
});

describe('save target', () => {
  it('writes the format the name asks for, and a GIF as a PNG beside it', () => {
    const cases: Array<[string, string, string, boolean]> = [
      ['/p/a.png', '/p/a.png', 'png', false],
      ['/p/a.JPG', '/p/a.JPG', 'jpg', false],
      ['/p/a.jpeg', '/p/a.jpeg', 'jpeg', false],
      ['/p/a.webp', '/p/a.webp', 'webp', false],
      ['/p/a.bmp', '/p/a.bmp', 'bmp', false],
      ['/p/a.gif', '/p/a.png', 'png', true],
      ['/p.d/noext', '/p.d/noext', 'png', false],
      ['/p/a%20b.tiff', '/p/a%20b.png', 'png', true],
    ];
    for (const [path, to, ext, beside] of cases) expect(saveTarget(path)).toEqual({ path: to, ext, beside });
  });
});
