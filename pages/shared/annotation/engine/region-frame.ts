// The region in the overlay: the shade with the region cut out of it, and in the annotate
// phase the blue frame with its eight handles, which resize the region when dragged.
import Konva from 'konva';

import { HANDLE_POINTS, handleOpacity, physical, regionResizeRule } from '../geometry/region-rules';
import type { Direction, Rect } from '../types';
import { placeBarsSoon } from './bars';
import type { AnnotationEngine } from './engine';
import { compactLayer } from './layers';
import { allOf, makeBoxes, placeAround, placeBefore, type Boxes } from './rect-boxes';

const FRAME_BLUE = '#2080f0';
export const HANDLE_NAME = 'sel-handle';

export interface RegionFrame {
  outline: Konva.Rect;
  handles: Konva.Rect[];
}

// The shade is drawn by page elements in the shade layer's place among the stage's layers
// (see rect-boxes.ts). The shade layer stays empty and lends them its visibility, so hiding
// the shade works as before; they are never part of a render of the stage.
export type Shade = Boxes;

const SHADE = 'rgba(0,0,0,0.45)';

// The stage is reused from capture to capture, and so are the elements.
const shades = new WeakMap<Konva.Layer, Shade>();

export function createShade(layer: Konva.Layer): Shade {
  let shade = shades.get(layer);
  if (!shade) {
    shade = makeBoxes(SHADE);
    shades.set(layer, shade);
  }
  const boxes = allOf(shade);
  placeBefore(shade, layer.getStage().content, layer.getNativeCanvasElement());
  const follow = () => boxes.forEach((d) => (d.style.visibility = layer.visible() ? '' : 'hidden'));
  layer.off('visibleChange.shade');
  layer.on('visibleChange.shade', follow);
  follow();
  compactLayer(layer);
  return shade;
}

export function drawShade(eng: AnnotationEngine): void {
  if (!eng.layers.shade || !eng.shade) return;
  placeAround(eng.shade, eng.region, eng.stage!.size(), eng.prefs.cornerRadius, SHADE);
}

export const stageBounds = (eng: AnnotationEngine) => ({ x: 0, y: 0, w: eng.stage!.width(), h: eng.stage!.height() });

export function showSizeHint(eng: AnnotationEngine, r: Rect): void {
  const ratio = eng.pixelRatio;
  const m = eng.store.activeMonitor ?? { left: 0, top: 0, width: eng.stage!.width(), height: eng.stage!.height() };
  const top = Math.max(m.top + 4, r.y - 28);
  const left = Math.min(Math.max(m.left + 4, r.x), m.left + m.width - 120);
  eng.store.sizeHint = { show: true, text: `${physical(r.w, ratio)} × ${physical(r.h, ratio)}`, left, top };
}

function placeFrame(eng: AnnotationEngine): void {
  const f = eng.frame;
  const r = eng.region;
  if (!f || !r) return;
  f.outline.setAttrs({ x: r.x, y: r.y, width: r.w, height: r.h, cornerRadius: eng.prefs.cornerRadius });
  const opacity = handleOpacity(r, eng.pixelRatio, eng.prefs.cornerRadius);
  f.handles.forEach((h, i) => {
    const [, fx, fy] = HANDLE_POINTS[i];
    h.setAttrs({ x: r.x + fx * r.w, y: r.y + fy * r.h, opacity });
  });
  eng.layers.regionFrame?.batchDraw();
}

// After every change of the region: shade, annotations, size hint, bars, frame.
export function redrawRegion(eng: AnnotationEngine): void {
  drawShade(eng);
  eng.layers.annotation.batchDraw();
  if (eng.region) showSizeHint(eng, eng.region);
  placeBarsSoon(eng, false);
  placeFrame(eng);
  eng.regionProbe?.redrawn();
}

export function setRegion(eng: AnnotationEngine, r: Rect): void {
  eng.region = r;
  redrawRegion(eng);
}

function handle(eng: AnnotationEngine, dir: Direction): Konva.Rect {
  const h = new Konva.Rect({
    width: 8, height: 8, offsetX: 4, offsetY: 4, fill: FRAME_BLUE, stroke: '#ffffff', strokeWidth: 1, cornerRadius: 1,
    draggable: true, name: HANDLE_NAME, _dir: dir,
  });
  h.on('dragmove', () => {
    const p = eng.stage!.getPointerPosition();
    if (p && eng.region) setRegion(eng, regionResizeRule(eng.region, dir, p, stageBounds(eng)));
  });
  h.on('dragend', () => placeFrame(eng));
  return h;
}

export function buildRegionFrame(eng: AnnotationEngine): void {
  const layer = eng.layers.regionFrame;
  if (!layer || !eng.region) return;
  layer.destroyChildren();
  const outline = new Konva.Rect({ stroke: FRAME_BLUE, strokeWidth: 3, listening: false });
  const handles = HANDLE_POINTS.map(([dir]) => handle(eng, dir));
  layer.add(outline, ...handles);
  eng.frame = { outline, handles };
  placeFrame(eng);
}
