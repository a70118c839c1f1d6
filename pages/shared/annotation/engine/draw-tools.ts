// The drag-drawn tools: rectangle and ellipse, line and arrows, pen and highlighter, and the
// area rectangle of mosaic and magnifier. A node lives on the preview layer while it is
// drawn and goes through commitNode when it is finished.
import Konva from 'konva';

import { currentWidth } from '../../store/tool-setters';
import type { ArrowKind } from '../geometry/arrow-geometry';
import type { Point, Rect } from '../types';
import { createArrowShape } from './arrow-shape';
import { strokeCursorOn } from './cursor';
import { commitNode, replaceInPlace } from './history-ops';
import { finishMagnifier } from './magnifier';
import { hasEndpoints, isHighlightRect, isPlainShape, marker } from './markers';
import { finishMosaic } from './mosaic';
import { hideOutline, placeOutline } from './outlines';
import { selectedNodes } from './selection';
import type { AnnotationEngine } from './engine';

export const CLICK_CLICK_DISTANCE = 4;
const AREA_FILL = 'rgba(79,124,255,.15)';

const hitWidth = (w: number) => Math.max(w, 16);

export function strokeLine(kind: 'line' | ArrowKind, points: number[], colour: string, w: number, at: Point = { x: 0, y: 0 }): Konva.Shape {
  if (kind !== 'line') return createArrowShape(kind, points, colour, w, at.x, at.y);
  return new Konva.Line({
    x: at.x, y: at.y, points, stroke: colour, strokeWidth: w, lineCap: 'round', lineJoin: 'round',
    hitStrokeWidth: hitWidth(w), draggable: true, _endpoints: true,
  });
}

function outlineShape(kind: 'rect' | 'ellipse', box: { x: number; y: number; w: number; h: number }, colour: string, w: number, fill: string | undefined, filled: boolean): Konva.Shape {
  const common = { stroke: colour, strokeWidth: w, hitStrokeWidth: hitWidth(w), fill, fillEnabled: filled, draggable: true };
  return kind === 'rect'
    ? new Konva.Rect({ x: box.x, y: box.y, width: box.w, height: box.h, ...common })
    : new Konva.Ellipse({ x: box.x + box.w / 2, y: box.y + box.h / 2, radiusX: Math.abs(box.w) / 2, radiusY: Math.abs(box.h) / 2, ...common });
}

export function createDrawNode(eng: AnnotationEngine, p: Point): Konva.Shape | null {
  const s = eng.store;
  const c = s.curColor;
  const w = currentWidth(s);
  const at = { x: p.x, y: p.y };
  switch (s.currentTool) {
    case 'shape':
      return outlineShape(s.shapeKind, { ...at, w: 0, h: 0 }, c, w, s.curFill ? c : undefined, s.curFill);
    case 'arrow':
      return strokeLine(s.arrowKind, [p.x, p.y, p.x, p.y], c, w);
    case 'pen':
      return new Konva.Line({
        points: [p.x, p.y], stroke: c, strokeWidth: w, lineCap: 'round', lineJoin: 'round', tension: 0.4,
        hitStrokeWidth: hitWidth(w), draggable: true, _noHandles: true,
      });
    case 'highlighter':
      return s.highlighterKind === 'rect'
        ? new Konva.Rect({
          ...at, width: 0, height: 0, fill: c, opacity: 0.4, globalCompositeOperation: 'multiply',
          hitStrokeWidth: hitWidth(w), draggable: true, _hlRect: true,
        })
        : new Konva.Line({
          points: [p.x, p.y], stroke: c, strokeWidth: 3 * w, lineCap: 'round', lineJoin: 'round', opacity: 0.4,
          globalCompositeOperation: 'multiply', hitStrokeWidth: hitWidth(w), draggable: true, _wMul: 3, _noHandles: true,
        });
    case 'mosaic':
    case 'magnifier':
      return new Konva.Rect({ ...at, width: 0, height: 0, fill: AREA_FILL, _area: s.currentTool });
    default:
      return null;
  }
}

const followsMoveOutline = (n: Konva.Node) => isHighlightRect(n) || n.getAttr('_area') === 'mosaic';

export function updateDrawNode(eng: AnnotationEngine, node: Konva.Shape, press: Point, p: Point): void {
  const dx = p.x - press.x;
  const dy = p.y - press.y;
  if (node instanceof Konva.Rect) {
    node.size({ width: dx, height: dy });
    if (followsMoveOutline(node)) placeOutline(eng.outlines.move, node);
  } else if (node instanceof Konva.Ellipse) {
    node.setAttrs({ x: press.x + dx / 2, y: press.y + dy / 2, radiusX: Math.abs(dx) / 2, radiusY: Math.abs(dy) / 2 });
  } else if (hasEndpoints(node)) {
    node.setAttr('points', [press.x, press.y, p.x, p.y]);
  } else if (node instanceof Konva.Line) {
    node.points([...node.points(), p.x, p.y]);
  }
  eng.layers.preview.batchDraw();
}

function isEmpty(node: Konva.Shape): boolean {
  if (node instanceof Konva.Rect) return node.width() === 0 && node.height() === 0;
  if (node instanceof Konva.Ellipse) return node.radiusX() === 0 && node.radiusY() === 0;
  if (node instanceof Konva.Line && !hasEndpoints(node)) return node.points().length <= 2;
  return false;
}

// The box of a rectangle drawn up or left, with a positive size.
export function areaRect(node: Konva.Rect): Rect {
  const { x, y, width, height } = node.getAttrs() as { x: number; y: number; width: number; height: number };
  return { x: width < 0 ? x + width : x, y: height < 0 ? y + height : y, w: Math.abs(width), h: Math.abs(height) };
}

// Rectangles drawn up or left keep a positive size once finished.
function normalise(node: Konva.Shape): void {
  if (!(node instanceof Konva.Rect)) return;
  const r = areaRect(node);
  node.setAttrs({ x: r.x, y: r.y, width: r.w, height: r.h });
}

export function finishDrawNode(eng: AnnotationEngine, node: Konva.Shape, press: Point, p: Point | null, rightClicked: boolean): void {
  const tool = eng.store.currentTool;
  if (tool === 'arrow') {
    if (p && Math.hypot(p.x - press.x, p.y - press.y) > CLICK_CLICK_DISTANCE) {
      commitNode(eng, node);
    } else {
      node.setAttr('points', [press.x, press.y, p?.x ?? press.x, p?.y ?? press.y]);
      eng.polyline.start(node);
      // The context menu of a right click came before its release here; it ends the arrow it started.
      if (rightClicked) eng.polyline.contextMenu();
    }
  } else if (isEmpty(node)) {
    node.destroy();
  } else if (node.getAttr('_area') === 'mosaic') {
    finishMosaic(eng, node as Konva.Rect);
  } else if (node.getAttr('_area') === 'magnifier') {
    finishMagnifier(eng, node as Konva.Rect);
  } else {
    normalise(node);
    commitNode(eng, node);
  }
  eng.layers.preview.batchDraw();
  hideOutline(eng.outlines.move);
  eng.log(`[标注] 绘制完成：工具=${tool} 节点数=${eng.layers.annotation.getChildren().length}`, 'info');
  if (tool === 'pen' || tool === 'arrow' || (tool === 'highlighter' && node.getAttr('_wMul'))) strokeCursorOn(eng);
}

const shapeKindOf = (n: Konva.Node) => (n instanceof Konva.Ellipse ? 'ellipse' : 'rect');
const arrowKindOf = (n: Konva.Node) => (marker<ArrowKind>(n, '_arrowKind') ?? 'line');

export function replaceShapeKind(eng: AnnotationEngine, kind: 'rect' | 'ellipse'): void {
  const first = selectedNodes(eng)[0] as Konva.Shape | undefined;
  if (!first || eng.store.currentTool !== 'shape' || !isPlainShape(first) || shapeKindOf(first) === kind) return;
  // Without the stroke, so that switching back and forth does not grow the shape.
  const box = first.getClientRect({ skipShadow: true, skipStroke: true, relativeTo: eng.stage! });
  const w = currentWidth(eng.store);
  const next = outlineShape(kind, { x: box.x, y: box.y, w: box.width, h: box.height }, eng.store.curColor, w, first.fill() as string | undefined, first.fillEnabled());
  replaceInPlace(eng, first, next);
}

export function replaceArrowKind(eng: AnnotationEngine, kind: 'line' | ArrowKind): void {
  const first = selectedNodes(eng)[0];
  if (!first || eng.store.currentTool !== 'arrow' || !hasEndpoints(first) || arrowKindOf(first) === kind) return;
  const next = strokeLine(kind, [...(first.getAttr('points') as number[])], eng.store.curColor, currentWidth(eng.store), first.position());
  replaceInPlace(eng, first, next);
}
