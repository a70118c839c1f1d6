// The magnifier: a circle filled with the picture of a smaller square around its centre,
// enlarged by the zoom. The square is taken again when the circle moves, grows or zooms.
import Konva from 'konva';

import { backgroundReady } from './background';
import { composeUnder } from './compose';
import { commitNode } from './history-ops';
import { isMagnifier } from './markers';
import type { AnnotationEngine } from './engine';

const MIN_RADIUS = 20;

// The source square of a circle: side 2r / zoom around the centre, kept on the stage.
export function magnifierSource(centre: { x: number; y: number }, r: number, zoom: number, stage: { width: number; height: number }) {
  const s = (2 * r) / zoom;
  const clampTo = (v: number, max: number) => (max <= 0 ? 0 : Math.max(0, Math.min(max, v)));
  return { x: clampTo(centre.x - s / 2, stage.width - s), y: clampTo(centre.y - s / 2, stage.height - s), side: s };
}

export function sampleMagnifier(eng: AnnotationEngine, node: Konva.Node): void {
  if (!isMagnifier(node) || !eng.stage) return;
  const c = node as Konva.Circle;
  const r = c.radius();
  const src = magnifierSource(c.position(), r, eng.store.magnifier.zoom, eng.stage.size());
  const picture = composeUnder(eng, src.x, src.y, src.side, src.side, c);
  const k = (2 * r) / picture.width;
  c.setAttrs({
    fillPatternImage: picture as unknown as HTMLImageElement, fillPatternRepeat: 'no-repeat',
    fillPatternX: -r, fillPatternY: -r, fillPatternScaleX: k, fillPatternScaleY: k,
  });
  eng.layers.annotation.batchDraw();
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
  const w = Math.abs(area.width());
  const h = Math.abs(area.height());
  const x = area.width() < 0 ? area.x() + area.width() : area.x();
  const y = area.height() < 0 ? area.y() + area.height() : area.y();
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
