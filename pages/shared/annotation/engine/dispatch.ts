// The stage's pointer handlers in the annotate phase: what a press, a move and a release
// mean — drawing, the click-click arrow, erasing, moving and resizing the region — and the
// hover cursor on every move.
import type Konva from 'konva';
import type { KonvaEventObject } from 'konva/lib/Node';

import { DrawProbe } from '../draw-probe';
import type { Point } from '../types';
import { strokeCursorOff } from './cursor';
import { createDrawNode, finishDrawNode, updateDrawNode } from './draw-tools';
import { eraserHit } from './history-ops';
import { annotationNodeOf, hover } from './hover';
import { startAiEraseStroke } from './ai-erase';
import { HANDLE_NAME } from './region-frame';
import { endRegionGesture, moveRegionGesture, startRegionGesture, type RegionGesture } from './region-gesture';
import { dropSelection, isSelected } from './selection';
import { cancelStampDrag, endStampDrag, moveStampDrag, placeStamp, stampDragging, stampEdgeAt, startStampDrag } from './stamps';
import type { AnnotationEngine } from './engine';
import { TRANSLATION_TEXT } from './translate-overlay';

export interface PointerState {
  press: Point | null;
  drawing: boolean;
  node: Konva.Shape | null;
  stampPending: boolean;
  regionGesture: RegionGesture | null;
  // A context menu that arrived while the press that opened it was still down.
  menuDuringPress: boolean;
  probe: DrawProbe | null;
  stopRaw: (() => void) | null;
  stopWindow: (() => void) | null;
}

export const newPointerState = (): PointerState => ({
  press: null, drawing: false, node: null, stampPending: false, regionGesture: null,
  menuDuringPress: false, probe: null, stopRaw: null, stopWindow: null,
});

export function resetPointerState(eng: AnnotationEngine): void {
  const ptr = eng.pointer;
  ptr.stopRaw?.();
  ptr.stopWindow?.();
  ptr.node?.destroy();
  eng.pointer = newPointerState();
  eng.regionProbe = null;
  cancelStampDrag(eng);
  eng.text.cancelGesture();
}

const ANNOTATE = '.annotate';

function pointerAt(eng: AnnotationEngine, evt: Event): Point | null {
  eng.stage!.setPointersPositions(evt);
  return eng.stage!.getPointerPosition();
}

function probeEvent(eng: AnnotationEngine, e: PointerEvent, raw: boolean, moved: boolean): void {
  eng.pointer.probe?.event({
    raw, moved, timeStamp: e.timeStamp, screenX: e.screenX, screenY: e.screenY,
    clientX: e.clientX, clientY: e.clientY, dpr: window.devicePixelRatio || 1,
  });
}

// Reshapes the node being drawn and counts what it cost.
function update(eng: AnnotationEngine, p: Point, e: PointerEvent): void {
  const ptr = eng.pointer;
  if (!ptr.node || !ptr.press) return;
  const t0 = performance.now();
  updateDrawNode(eng, ptr.node, ptr.press, p);
  const t1 = performance.now();
  ptr.probe?.update(t1 - t0, 0, 0);
  const probe = ptr.probe;
  requestAnimationFrame(() => requestAnimationFrame(() => probe?.presented(e.timeStamp)));
}

function startDrawing(eng: AnnotationEngine, p: Point): void {
  const ptr = eng.pointer;
  const s = eng.store;
  const tool = s.currentTool;
  dropSelection(eng);
  ptr.press = p;
  ptr.drawing = true;
  ptr.menuDuringPress = false;
  strokeCursorOff(eng);
  if (tool === 'text') {
    ptr.drawing = false;
    return eng.text.textTool(p);
  }
  if (tool === 'step' || tool === 'emoji') {
    ptr.drawing = false;
    ptr.stampPending = true;
    return;
  }
  const preview = eng.layers.preview;
  const hit = preview.getHitCanvas();
  const label = tool === 'shape' ? `shape:${s.shapeKind}` : String(tool);
  ptr.probe = new DrawProbe(label, {
    width: preview.width(), height: preview.height(), pixelRatio: preview.getCanvas().getPixelRatio(),
    hitWidth: hit.width, hitHeight: hit.height,
  }, () => performance.now(), { ratio: eng.pixelRatio, originX: eng.origin.x, originY: eng.origin.y });
  const probe = ptr.probe;
  preview.on(`draw${ANNOTATE}`, () => probe.drawn());
  const node = createDrawNode(eng, p);
  if (!node) return;
  ptr.node = node;
  preview.add(node);
  preview.batchDraw();
  const content = eng.stage!.content;
  if ('onpointerrawupdate' in content) {
    const raw = (e: Event) => {
      const q = pointerAt(eng, e);
      if (!q || !ptr.drawing) return;
      probeEvent(eng, e as PointerEvent, true, true);
      update(eng, q, e as PointerEvent);
    };
    content.addEventListener('pointerrawupdate', raw);
    ptr.stopRaw = () => content.removeEventListener('pointerrawupdate', raw);
  }
}

function onPress(eng: AnnotationEngine, e: KonvaEventObject<PointerEvent>): void {
  const s = eng.store;
  if (s.phase !== 'annotate') return;
  if (eng.mode === 'screenshot' && s.ocr.showPanel) return;
  const p = pointerAt(eng, e.evt);
  if (eng.polyline.active) {
    if (p) eng.polyline.press(e.evt.button, p);
    e.evt.preventDefault();
    return;
  }
  if (p && eng.text.pressFrame(p)) return;
  const target = e.target as Konva.Node;
  // A translated text is dragged by the scene graph itself.
  if (target.name() === HANDLE_NAME || target.name() === TRANSLATION_TEXT || target.getLayer() === eng.layers.transformer) return;
  if (!p) return;
  if (s.aiEraseActive) {
    const r = eng.region;
    const inside = !r || (p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h);
    if (inside && !s.aiErase.processing) startAiEraseStroke(eng, p);
    return;
  }
  if (eng.text.pressText(p)) return;
  if (!s.currentTool) return startRegionGesture(eng, p);
  if (s.currentTool === 'eraser') return eraserHit(eng, p);
  const stamp = stampEdgeAt(eng, p);
  if (stamp) {
    startStampDrag(eng, stamp, p);
    e.evt.preventDefault();
    return;
  }
  const node = annotationNodeOf(eng, target);
  if (node && node.draggable()) {
    if (isSelected(eng, node)) return;
    // The last node of the previous tool: this press only lets go of it.
    node.draggable(false);
    node.listening(false);
    eng.layers.annotation.batchDraw();
    e.evt.preventDefault();
    e.cancelBubble = true;
    return;
  }
  startDrawing(eng, p);
}

function onMove(eng: AnnotationEngine, e: KonvaEventObject<PointerEvent>): void {
  if (eng.store.phase !== 'annotate') return;
  const ptr = eng.pointer;
  const p = pointerAt(eng, e.evt);
  if (!p) return;
  if (ptr.regionGesture) return moveRegionGesture(eng, p);
  if (eng.text.move(p)) return;
  if (stampDragging(eng)) return moveStampDrag(eng, p);
  if (eng.polyline.active) eng.polyline.move(p);
  if (ptr.drawing) {
    probeEvent(eng, e.evt, false, e.evt.movementX !== 0 || e.evt.movementY !== 0);
    return update(eng, p, e.evt);
  }
  if (!ptr.stampPending) hover(eng, p);
}

function endProbe(eng: AnnotationEngine): void {
  const ptr = eng.pointer;
  eng.layers.preview.off(`draw${ANNOTATE}`);
  const line = ptr.probe?.line();
  ptr.probe = null;
  if (line) eng.log(line);
}

function onRelease(eng: AnnotationEngine, e: PointerEvent): void {
  const ptr = eng.pointer;
  if (ptr.regionGesture) return endRegionGesture(eng);
  eng.text.openPending();
  if (eng.text.release()) return;
  if (stampDragging(eng)) return endStampDrag(eng);
  if (ptr.stampPending) {
    ptr.stampPending = false;
    const p = pointerAt(eng, e);
    if (p) placeStamp(eng, p);
    return;
  }
  ptr.stopRaw?.();
  ptr.stopRaw = null;
  if (!ptr.drawing || !ptr.node || !ptr.press) {
    ptr.drawing = false;
    endProbe(eng);
    return;
  }
  const p = pointerAt(eng, e);
  if (p) update(eng, p, e);
  const { node, press } = ptr;
  ptr.drawing = false;
  ptr.node = null;
  endProbe(eng);
  finishDrawNode(eng, node, press, p, ptr.menuDuringPress);
}

function onContextMenu(eng: AnnotationEngine, e: KonvaEventObject<MouseEvent>): void {
  e.evt.preventDefault();
  if (eng.polyline.active) eng.polyline.contextMenu();
  else if (eng.pointer.drawing) eng.pointer.menuDuringPress = true;
}

// Installed when the annotate phase begins; a stage reset removes them.
export function installDrawHandlers(eng: AnnotationEngine): void {
  const st = eng.stage!;
  st.off(ANNOTATE);
  eng.pointer.stopWindow?.();
  st.on(`pointerdown${ANNOTATE}`, (e) => onPress(eng, e));
  st.on(`pointermove${ANNOTATE}`, (e) => onMove(eng, e));
  st.on(`contextmenu${ANNOTATE}`, (e) => onContextMenu(eng, e));
  // Releases count wherever they happen, also outside the stage.
  const up = (e: PointerEvent) => onRelease(eng, e);
  window.addEventListener('pointerup', up);
  eng.pointer.stopWindow = () => window.removeEventListener('pointerup', up);
}
