import { describe, expect, it } from 'vitest';

import {
  answerTarget, clampToRect, extendStroke, keepMaskedOnly, maskSize, maskSteps, paintMask, startStroke, strokeCounts,
  type EraseStroke, type MaskContext,
} from './erase-mask';

const sel = { x: 100, y: 50, w: 200, h: 100 };
const rect = (x0: number, y0: number, x1: number, y1: number): EraseStroke => ({ mode: 'rect', x0, y0, x1, y1 });
const path = (mode: 'lasso' | 'brush', ...xy: number[]): EraseStroke =>
  ({ mode, points: Array.from({ length: xy.length / 2 }, (_, i) => ({ x: xy[2 * i], y: xy[2 * i + 1] })) });

describe('erase stroke', () => {
  it.each([
    ['rect 3 × 10 is a slip', rect(150, 60, 153, 70), false],
    ['rect 4 × 4 counts', rect(150, 60, 154, 64), true],
    ['rect dragged backwards counts', rect(154, 64, 150, 60), true],
    ['lasso of two points', path('lasso', 110, 60, 120, 70), false],
    ['lasso of three points', path('lasso', 110, 60, 120, 70, 110, 80), true],
    ['brush click', path('brush', 110, 60), false],
    ['brush of two points', path('brush', 110, 60, 111, 60), true],
  ])('%s', (_name, stroke, counts) => {
    expect(strokeCounts(stroke)).toBe(counts);
  });

  it('grows by clamped pointer positions', () => {
    const p = clampToRect({ x: 400, y: 20 }, sel);
    expect(p).toEqual({ x: 300, y: 50 });
    expect(extendStroke(startStroke('rect', { x: 120, y: 70 }), p)).toEqual(rect(120, 70, 300, 50));
    expect(extendStroke(startStroke('lasso', { x: 120, y: 70 }), p)).toEqual(path('lasso', 120, 70, 300, 50));
  });
});

describe('mask size and steps', () => {
  it('has the selection size in physical pixels, never below 1 × 1', () => {
    expect(maskSize(sel, 1.5)).toEqual({ width: 300, height: 150 });
    expect(maskSize({ x: 0, y: 0, w: 0.2, h: 0.1 }, 2)).toEqual({ width: 1, height: 1 });
  });

  it('maps a rectangle from its smaller corner at the ratio', () => {
    expect(maskSteps(rect(160, 90, 140, 70), sel, 2, 30)).toEqual([{ kind: 'rect', x: 80, y: 40, w: 40, h: 40 }]);
  });

  it('strokes the brush with the width at the ratio', () => {
    expect(maskSteps(path('brush', 110, 60, 130, 60), sel, 2, 30)).toEqual([
      { kind: 'polyline', points: [{ x: 20, y: 20 }, { x: 60, y: 20 }], width: 60 },
    ]);
  });

  // Mask 400 × 200 at ratio 2; the lasso's first or last point near a side adds that side's pixel line.
  const edges = (xy: number[]) => maskSteps(path('lasso', ...xy), sel, 2, 30).slice(1);
  const left = { kind: 'rect', x: 0, y: 0, w: 1, h: 200 };
  const right = { kind: 'rect', x: 399, y: 0, w: 1, h: 200 };
  const bottom = { kind: 'rect', x: 0, y: 199, w: 400, h: 1 };
  const top = { kind: 'rect', x: 0, y: 0, w: 400, h: 1 };
  it.each([
    ['inside, far from every side', [150, 80, 200, 90, 160, 110], []],
    ['starting 8 from the left side', [108, 80, 200, 90, 160, 110], [left]],
    ['starting 9 from the left side', [109, 80, 200, 90, 160, 110], []],
    ['ending near the right side', [150, 80, 200, 90, 295, 110], [right]],
    ['a middle point near a side does not count', [150, 80, 100, 90, 160, 110], []],
    ['starting in the top-left corner, ending at the bottom', [101, 51, 200, 90, 160, 148], [left, bottom, top]],
  ])('lasso %s', (_name, xy, expected) => {
    expect(edges(xy as number[])).toEqual(expected);
  });

  it('fills the lasso as a closed polygon in mask pixels', () => {
    expect(maskSteps(path('lasso', 150, 80, 200, 90, 160, 110), sel, 1, 30)[0])
      .toEqual({ kind: 'polygon', points: [{ x: 50, y: 30 }, { x: 100, y: 40 }, { x: 60, y: 60 }] });
  });
});

describe('mask painting', () => {
  // A context that keeps what it was asked to draw, with the style in force at each fill.
  function recorder() {
    const ops: string[] = [];
    const ctx = {
      fillStyle: '', strokeStyle: '', lineWidth: 1, lineCap: 'butt', lineJoin: 'miter',
      fillRect: (x: number, y: number, w: number, h: number) => ops.push(`fillRect ${ctx.fillStyle} ${x},${y},${w},${h}`),
      beginPath: () => ops.push('begin'),
      moveTo: (x: number, y: number) => ops.push(`M${x},${y}`),
      lineTo: (x: number, y: number) => ops.push(`L${x},${y}`),
      closePath: () => ops.push('close'),
      fill: () => ops.push(`fill ${ctx.fillStyle}`),
      stroke: () => ops.push(`stroke ${ctx.strokeStyle} ${ctx.lineWidth} ${ctx.lineCap} ${ctx.lineJoin}`),
    };
    return { ctx: ctx as unknown as MaskContext, ops };
  }

  it('starts black and paints every step white', () => {
    const { ctx, ops } = recorder();
    paintMask(ctx, { width: 40, height: 20 }, [
      { kind: 'polygon', points: [{ x: 1, y: 1 }, { x: 9, y: 1 }, { x: 5, y: 8 }] },
      { kind: 'rect', x: 0, y: 0, w: 1, h: 20 },
      { kind: 'polyline', points: [{ x: 2, y: 2 }, { x: 30, y: 2 }], width: 6 },
    ]);
    expect(ops).toEqual([
      'fillRect #000 0,0,40,20',
      'begin', 'M1,1', 'L9,1', 'L5,8', 'close', 'fill #fff',
      'fillRect #fff 0,0,1,20',
      'begin', 'M2,2', 'L30,2', 'stroke #fff 6 round round',
    ]);
  });
});

describe('answer target', () => {
  it('places the selection relative to the displayed picture at the ratio', () => {
    expect(answerTarget({ x: 10.2, y: 20, w: 30, h: 0.1 }, { x: 0, y: 5 }, 2)).toEqual({ x: 20, y: 30, w: 60, h: 1 });
  });
});

describe('answer kept within the mask', () => {
  // Four pixels of an opaque answer over masks of black, dark grey, light grey and white.
  it('keeps the answer where the mask is at least half white and makes it transparent elsewhere', () => {
    const answer = new Uint8ClampedArray([10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 255]);
    const mask = new Uint8ClampedArray([0, 0, 0, 255, 127, 127, 127, 255, 128, 128, 128, 255, 255, 255, 255, 255]);
    keepMaskedOnly(answer, mask);
    expect([...answer]).toEqual([10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 255, 1, 2, 3, 255]);
  });
});
