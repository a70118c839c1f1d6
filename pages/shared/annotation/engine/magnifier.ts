// The magnifier: a circle filled with the picture of a smaller square around its centre,
// enlarged by the zoom. The square is taken again when the circle moves, grows or zooms.
import Konva from 'konva';

import { magnifierSource } from '../geometry/magnifier-source';
import { backgroundReady } from './background';
import { composeUnder } from './compose';
import { areaRect } from './draw-tools';
import { commitNode } from './history-ops';
import { isMagnifier } from './markers';
import type { AnnotationEngine } from './engine';

const MIN_RADIUS = 20;

export function sampleMagnifier(eng: AnnotationEngine, node: Konva.Node): void {
  if (!isMagnifier(node) || !eng.stage) return;
  const c = node as Konva.Circle;
  const r = c.radius();
  const src = magnifierSource(c.position(), r, eng.store.magnifier.zoom, eng.stage.size());
  const picture = composeUnder(eng, src.x, src.y, src.side, src.side, c);
  c.setAttrs({ fillPatternImage: picture as unknown as HTMLImageElement, fillPatternRepeat: 'no-repeat' });
  placePattern(c);
  eng.layers.annotation.batchDraw();
}

// The pattern covers the circle's 2r × 2r box, whatever the size of its picture.
function placePattern(c: Konva.Circle): void {
  const picture = c.fillPatternImage();
  if (!picture) return;
  const r = c.radius();
  const k = (2 * r) / picture.width;
  c.setAttrs({ fillPatternX: -r, fillPatternY: -r, fillPatternScaleX: k, fillPatternScaleY: k });
}

// A new layout of the stage scaled the circle: its picture stays (it shows the same part of
// the picture as before), placed anew so that it fills the circle again.
export function fitMagnifierPattern(node: Konva.Node): void {
  if (isMagnifier(node)) placePattern(node as Konva.Circle);
}

export function styleMagnifierBorder(eng: AnnotationEngine, node: Konva.Node): void {
  if (!isMagnifier(node)) return;
  const border = eng.store.magnifier.border;
  const c = node as Konva.Circle;
  c.setAttrs({ stroke: eng.store.curColor, strokeWidth: 2, dash: border === 'dashed' ? [6, 5] : undefined, dashEnabled: border === 'dashed' });
  c.setAttr('_magBorder', border);
}

export function refitMagnifier(eng: AnnotationEngine, node: Konva.Node): void {
  if (!isMagnifier(node)) return;
  const c = node as Konva.Circle;
  if (c.scaleX() !== 1) {
    c.radius(c.radius() * c.scaleX());
    c.scale({ x: 1, y: 1 });
  }
  sampleMagnifier(eng, c);
  styleMagnifierBorder(eng, c);
}

export function finishMagnifier(eng: AnnotationEngine, area: Konva.Rect): void {
  const { x, y, w, h } = areaRect(area);
  area.destroy();
  eng.layers.preview.batchDraw();
  const r = Math.min(w, h) / 2;
  if (r < MIN_RADIUS || !backgroundReady(eng)) return;
  const c = new Konva.Circle({ x: x + w / 2, y: y + h / 2, radius: r, draggable: true, _isMagnifier: true });
  sampleMagnifier(eng, c);
  styleMagnifierBorder(eng, c);
  eng.layers.annotation.add(c);
  commitNode(eng, c);
}
