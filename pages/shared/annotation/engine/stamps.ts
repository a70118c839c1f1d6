// Step badges and emoji stamps: placed by a click, drawn from bitmap caches, with a
// translucent preview of the next stamp in place of the cursor and a drag by the edge band.
import Konva from 'konva';

import type { Point } from '../types';
import { EMOJI_FONT_FAMILY } from '../emoji/font';
import { stepText } from '../stamps/step-text';
import { setCursor } from './cursor';
import { commitNode } from './history-ops';
import { isStamp, marker } from './markers';
import { hideOutline, placeOutline } from './outlines';
import { selectedNodes } from './selection';
import type { AnnotationEngine } from './engine';

const PREVIEW_OPACITY = 0.75;
const EDGE_BAND = 6;
const CACHE_MARGIN = 4;

const stampTool = (eng: AnnotationEngine) => eng.store.currentTool === 'step' || eng.store.currentTool === 'emoji';

function badge(eng: AnnotationEngine, label: string, placed: boolean): Konva.Group {
  const s = eng.store;
  const text = new Konva.Text({
    text: label, fontSize: 16, fontStyle: 'bold', fill: '#fff', stroke: '#000', strokeWidth: 0.8,
    fillAfterStrokeEnabled: true, listening: false,
  });
  const tw = text.width();
  const th = text.height();
  const rounded = s.stepShape === 'rounded';
  const side = Math.max(tw, th) + 16;
  const bw = rounded ? tw + 16 : side;
  const bh = rounded ? th + 16 : side;
  const box = new Konva.Rect({
    width: bw, height: bh, cornerRadius: rounded ? 6 : side / 2, fill: s.curColor, stroke: '#fff', strokeWidth: 2, listening: placed,
    ...(placed ? { shadowColor: '#000', shadowBlur: 6, shadowOpacity: 0.35, shadowOffset: { x: 0, y: 2 } } : {}),
  });
  text.position({ x: (bw - tw) / 2, y: (bh - th) / 2 });
  const scale = s.scales.step;
  const group = new Konva.Group({ scaleX: scale, scaleY: scale, _bw: bw, _bh: bh, _isStamp: true });
  group.add(box, text);
  return group;
}

const emoji = (eng: AnnotationEngine) => {
  const scale = eng.store.scales.emoji;
  return new Konva.Text({ text: eng.store.curEmoji, fontSize: 40, fontFamily: EMOJI_FONT_FAMILY, scaleX: scale, scaleY: scale, _isStamp: true });
};

// Moves the node so that the centre of its box, shadow left out, lies on the point.
export function centreOnPoint(node: Konva.Node, p: Point): void {
  const box = node.getClientRect({ skipShadow: true, relativeTo: node.getStage() ?? undefined });
  node.position({ x: node.x() + p.x - (box.x + box.width / 2), y: node.y() + p.y - (box.y + box.height / 2) });
}

// A colour emoji's glyph stands out of its text's box (by about a sixth of the font size at
// the top), so a text stamp's bitmap reaches a quarter of its font size beyond the box. The
// margin is a whole number of the bitmap's pixels: at a fractional one the stamp would be
// drawn between pixels, and look otherwise at every zoom.
function cacheMargin(node: Konva.Node, pixelRatio: number): number {
  const margin = node instanceof Konva.Text ? Math.max(CACHE_MARGIN, Math.ceil(node.fontSize() * 0.25)) : CACHE_MARGIN;
  return Math.ceil(margin * pixelRatio) / pixelRatio;
}

export function cacheStamp(eng: AnnotationEngine, node: Konva.Node): void {
  if (!isStamp(node)) return;
  node.clearCache();
  const pixelRatio = eng.pixelRatio * Math.max(1, Math.abs(node.scaleX()));
  node.cache({ pixelRatio, offset: cacheMargin(node, pixelRatio) });
  node.getLayer()?.batchDraw();
}

// The preview of each engine; one node on the preview layer at most.
const previews = new WeakMap<AnnotationEngine, Konva.Node>();

// The preview on the stage now, if any: an aid that no exported picture shows.
export function stampPreview(eng: AnnotationEngine): Konva.Node | undefined {
  const node = previews.get(eng);
  return node?.getLayer() ? node : undefined;
}

function pointerOf(eng: AnnotationEngine): Point | null {
  return eng.stage?.getPointerPosition() ?? eng.lastPointer;
}

function positionPreview(node: Konva.Node, p: Point): void {
  if (marker(node, '_bw') !== undefined) {
    const bw = marker<number>(node, '_bw')!;
    const bh = marker<number>(node, '_bh')!;
    node.position({ x: p.x - (bw * node.scaleX()) / 2, y: p.y - (bh * node.scaleY()) / 2 });
  } else {
    centreOnPoint(node, p);
  }
}

export function showStampPreview(eng: AnnotationEngine, p: Point): void {
  const layer = eng.layers?.preview;
  if (!layer || !stampTool(eng)) return;
  let node = previews.get(eng);
  // A stage reset empties the preview layer under the node.
  if (node && !node.getLayer()) node = undefined;
  if (!node) {
    node = eng.store.currentTool === 'step' ? badge(eng, stepText(eng.stepCounter, eng.store.stepType, eng.store.stepVariant), false) : emoji(eng);
    node.setAttrs({ opacity: PREVIEW_OPACITY, listening: false });
    layer.add(node as Konva.Shape);
    previews.set(eng, node);
  }
  positionPreview(node, p);
  node.visible(true);
  layer.batchDraw();
}

export function removeStampPreview(eng: AnnotationEngine): void {
  const node = previews.get(eng);
  if (!node) return;
  previews.delete(eng);
  const layer = node.getLayer();
  node.destroy();
  layer?.batchDraw();
}

// Made again from the current options, the counter and the scale, where the pointer is.
export function rebuildStampPreview(eng: AnnotationEngine): void {
  removeStampPreview(eng);
  const p = pointerOf(eng);
  if (!stampTool(eng) || !p || !eng.region || eng.store.phase !== 'annotate') return;
  showStampPreview(eng, p);
}

// The stamp tool was chosen: the preview takes the cursor's place at once.
export function stampToolChosen(eng: AnnotationEngine): void {
  rebuildStampPreview(eng);
  if (previews.has(eng)) setCursor(eng, 'none');
}

export function placeStamp(eng: AnnotationEngine, p: Point): void {
  if (!stampTool(eng)) return;
  removeStampPreview(eng);
  let node: Konva.Node;
  if (eng.store.currentTool === 'step') {
    const value = eng.stepCounter;
    eng.stepCounter = value + 1;
    node = badge(eng, stepText(value, eng.store.stepType, eng.store.stepVariant), true);
    node.setAttr('_stepVal', value);
  } else {
    node = emoji(eng);
  }
  node.position(p);
  eng.layers.annotation.add(node as Konva.Shape);
  centreOnPoint(node, p);
  cacheStamp(eng, node);
  commitNode(eng, node);
  showStampPreview(eng, p);
}

// Where a point lies on a stamp: deep inside, in the band along its edge, or off it.
export function stampZone(node: Konva.Node, p: Point): 'inside' | 'edge' | null {
  const local = node.getAbsoluteTransform().copy().invert().point(p);
  const w = marker<number>(node, '_bw') ?? node.width();
  const h = marker<number>(node, '_bh') ?? node.height();
  const mx = EDGE_BAND / Math.abs(node.scaleX() || 1);
  const my = EDGE_BAND / Math.abs(node.scaleY() || 1);
  if (local.x < -mx || local.y < -my || local.x > w + mx || local.y > h + my) return null;
  if (local.x > mx && local.y > my && local.x < w - mx && local.y < h - my) return 'inside';
  return 'edge';
}

// The selected stamp whose edge band holds the point.
export function stampEdgeAt(eng: AnnotationEngine, p: Point): Konva.Node | null {
  const node = selectedNodes(eng)[0];
  return node && isStamp(node) && stampZone(node, p) === 'edge' ? node : null;
}

interface StampDrag { node: Konva.Node; press: Point; start: Point }
const drags = new WeakMap<AnnotationEngine, StampDrag>();

export const stampDragging = (eng: AnnotationEngine) => drags.has(eng);

export function startStampDrag(eng: AnnotationEngine, node: Konva.Node, p: Point): void {
  drags.set(eng, { node, press: p, start: node.position() });
  removeStampPreview(eng);
  setCursor(eng, 'move');
}

export function moveStampDrag(eng: AnnotationEngine, p: Point): void {
  const d = drags.get(eng);
  if (!d) return;
  d.node.position({ x: d.start.x + p.x - d.press.x, y: d.start.y + p.y - d.press.y });
  hideOutline(eng.outlines.selection);
  placeOutline(eng.outlines.move, d.node);
  eng.transformer.forceUpdate();
  eng.layers.annotation.batchDraw();
}

// A new capture or stage forgets a drag that its release never ended.
export function cancelStampDrag(eng: AnnotationEngine): void {
  drags.delete(eng);
}

export function endStampDrag(eng: AnnotationEngine): void {
  const d = drags.get(eng);
  if (!d) return;
  drags.delete(eng);
  hideOutline(eng.outlines.move);
  placeOutline(eng.outlines.selection, d.node);
}
