// The arrow node: a custom shape that draws itself from its points and its current stroke
// width, so a width change also resizes the heads. It is hit along its polyline.
import Konva from 'konva';
import type { Context } from 'konva/lib/Context';

import { arrowBounds, arrowFigures, arrowHitWidth, type ArrowKind } from '../geometry/arrow-geometry';
import type { Point } from '../types';

function path(ctx: Context, pts: readonly Point[], close: boolean): void {
  ctx.beginPath();
  pts.forEach((p, i) => (i ? ctx.lineTo(p.x, p.y) : ctx.moveTo(p.x, p.y)));
  if (close) ctx.closePath();
}

// The scale of the head's base size; the editor's zoom changes it.
const headScale = (shape: Konva.Shape): number => (shape.getAttr('_headScale') as number | undefined) ?? 1;

function drawArrow(ctx: Context, shape: Konva.Shape): void {
  const w = shape.strokeWidth();
  const colour = shape.stroke() as string;
  const f = arrowFigures(shape.getAttr('points') ?? [], w, shape.getAttr('_arrowKind') as ArrowKind, headScale(shape));
  ctx.setAttr('fillStyle', (shape.fill() as string) || colour);
  ctx.setAttr('strokeStyle', colour);
  if (f.dot) {
    ctx.beginPath();
    ctx.arc(f.dot.at.x, f.dot.at.y, f.dot.diameter / 2, 0, Math.PI * 2);
    ctx.fill();
    return;
  }
  if (f.shaft) {
    path(ctx, f.shaft.points, false);
    ctx.setAttr('lineWidth', w);
    ctx.setAttr('lineJoin', 'round');
    ctx.setAttr('lineCap', f.shaft.cap);
    ctx.stroke();
  }
  for (const poly of f.polygons) {
    path(ctx, poly, true);
    ctx.fill();
  }
}

function hitArrow(ctx: Context, shape: Konva.Shape): void {
  const flat: number[] = shape.getAttr('points') ?? [];
  if (flat.length < 4) return;
  ctx.beginPath();
  ctx.moveTo(flat[0], flat[1]);
  for (let i = 2; i + 1 < flat.length; i += 2) ctx.lineTo(flat[i], flat[i + 1]);
  ctx.setAttr('lineCap', 'round');
  ctx.setAttr('lineJoin', 'round');
  ctx.setAttr('lineWidth', arrowHitWidth(shape.strokeWidth()));
  ctx.setAttr('strokeStyle', shape.colorKey);
  ctx.stroke();
}

export class ArrowShape extends Konva.Shape {
  points(v?: number[]): number[] {
    if (v !== undefined) this.setAttr('points', v);
    return this.getAttr('points') ?? [];
  }

  getSelfRect() {
    return arrowBounds(this.points(), this.strokeWidth(), headScale(this));
  }
}

export function createArrowShape(kind: ArrowKind, points: number[], colour: string, width: number, x = 0, y = 0): ArrowShape {
  return new ArrowShape({
    x, y, points, stroke: colour, fill: colour, strokeWidth: width, draggable: true,
    sceneFunc: drawArrow, hitFunc: hitArrow, _arrowKind: kind, _endpoints: true,
  });
}
