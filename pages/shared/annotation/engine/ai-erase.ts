// AI erase: a mode in which the user paints a mask inside the selection (brush, rectangle or
// lasso); each finished stroke sends the selection and its mask to the native side and draws
// the repaired picture back into the background. The mode stays on for the next stroke.
import Konva from 'konva';

import { errorText } from '../../command';
import { base64Of, classifyAiFailure } from '../ai-answers';
import {
  clampToRect, extendStroke, maskSize, maskSteps, paintMask, rectOfStroke, startStroke, strokeCounts, type EraseStroke,
} from '../geometry/erase-mask';
import type { Point, Rect } from '../types';
import { aiToast, answerPlace, avx2Gate, BACKEND_GATE_NAMES, drawAnswerBack, showAiUnsupported, startBusyOutline, stopBusyOutline } from './ai-common';
import { backgroundPart } from './background';
import { placeBarsSoon, updateSubbarVisibility } from './bars';
import { newCanvas } from './canvas';
import { setCursor, strokeCursorOff } from './cursor';
import { hideOutline } from './outlines';
import { dropSelection } from './selection';
import type { AnnotationEngine } from './engine';

const PREVIEW_RED = 'rgba(255, 60, 60, 0.45)';
const LASSO_VIOLET = '#7c5cff';

export interface AiEraseState {
  brush: Konva.Circle | null;
  // The running stroke's end: removes its window listeners.
  stopGesture: (() => void) | null;
}

export const newAiEraseState = (): AiEraseState => ({ brush: null, stopGesture: null });

const inside = (p: Point, r: Rect) => p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;

// ---- the mode ---------------------------------------------------------------------------

export function toggleAiErase(eng: AnnotationEngine): void {
  const s = eng.store;
  if (s.aiEraseActive) return leaveAiErase(eng, true);
  if (!avx2Gate(eng, 'AI 擦图')) return;
  if (!eng.region) return aiToast(eng, 'toast.selectFirst');
  eng.text.end();
  eng.polyline.finish();
  strokeCursorOff(eng);
  hideOutline(eng.outlines.move);
  hideOutline(eng.outlines.selection);
  dropSelection(eng);
  s.currentTool = null;
  s.aiEraseActive = true;
  hideAiEraseBrush(eng);
  updateSubbarVisibility(eng);
  eng.layers.annotation.batchDraw();
}

// `placeBars`: the bars are placed again on the next frame (the caller's own bars may follow
// otherwise, as when a tool is chosen).
export function leaveAiErase(eng: AnnotationEngine, placeBars = false): void {
  const s = eng.store;
  hideAiEraseBrush(eng);
  if (!s.aiEraseActive) return;
  eng.aiErase.stopGesture?.();
  s.aiEraseActive = false;
  s.showSubbar = false;
  strokeCursorOff(eng);
  hideOutline(eng.outlines.move);
  hideOutline(eng.outlines.textHover);
  if (eng.stage) setCursor(eng, 'default');
  dropSelection(eng);
  if (placeBars) placeBarsSoon(eng);
}

// ---- the brush circle -------------------------------------------------------------------

export function hideAiEraseBrush(eng: AnnotationEngine): void {
  const c = eng.aiErase.brush;
  if (!c || !c.visible()) return;
  c.visible(false);
  c.getLayer()?.batchDraw();
}

function brushCircle(eng: AnnotationEngine): Konva.Circle {
  let c = eng.aiErase.brush;
  if (!c || !c.getLayer()) {
    c = new Konva.Circle({ stroke: '#ffffff', strokeWidth: 1.5, listening: false, visible: false, perfectDrawEnabled: false });
    eng.layers.preview.add(c);
    eng.aiErase.brush = c;
  }
  return c;
}

// The pointer picture of the mode: the brush's circle inside the selection, else the cursor.
export function showAiEraseBrush(eng: AnnotationEngine, p: Point): void {
  const s = eng.store;
  if (!s.aiEraseActive || !eng.stage) return;
  if (s.aiEraseRegion !== 'brush') {
    hideAiEraseBrush(eng);
    return setCursor(eng, 'crosshair');
  }
  if (!eng.region || !inside(p, eng.region)) {
    hideAiEraseBrush(eng);
    return setCursor(eng, 'default');
  }
  setCursor(eng, 'none');
  const c = brushCircle(eng);
  c.setAttrs({ x: p.x, y: p.y, radius: s.widths.eraser / 2, visible: true });
  c.getLayer()?.batchDraw();
}

// ---- the stroke -------------------------------------------------------------------------

function previewOf(eng: AnnotationEngine, stroke: EraseStroke): Konva.Shape {
  const common = { listening: false, perfectDrawEnabled: false, _aiEraseStroke: true };
  if (stroke.mode === 'rect') return new Konva.Rect({ ...common, fill: PREVIEW_RED });
  const round = { lineCap: 'round' as const, lineJoin: 'round' as const };
  return stroke.mode === 'lasso'
    ? new Konva.Line({ ...common, ...round, stroke: LASSO_VIOLET, strokeWidth: 2.5, dash: [6, 4] })
    : new Konva.Line({ ...common, ...round, stroke: PREVIEW_RED, strokeWidth: eng.store.widths.eraser });
}

function drawPreview(node: Konva.Shape, stroke: EraseStroke): void {
  if (stroke.mode === 'rect') {
    const r = rectOfStroke(stroke);
    node.setAttrs({ x: r.x, y: r.y, width: r.w, height: r.h });
  } else {
    (node as Konva.Line).points(stroke.points.flatMap((p) => [p.x, p.y]));
  }
  node.getLayer()?.batchDraw();
}

export function startAiEraseStroke(eng: AnnotationEngine, p0: Point): void {
  const s = eng.store;
  const sel = eng.region;
  const st = eng.stage;
  if (!s.aiEraseActive || s.aiErase.processing || !sel || !st || eng.aiErase.stopGesture) return;
  let stroke = startStroke(s.aiEraseRegion, clampToRect(p0, sel));
  const preview = previewOf(eng, stroke);
  eng.layers.annotation.add(preview);
  drawPreview(preview, stroke);
  const at = (e: PointerEvent): Point | null => {
    st.setPointersPositions(e);
    return st.getPointerPosition();
  };
  const move = (e: PointerEvent) => {
    const p = at(e);
    if (!p) return;
    const q = clampToRect(p, sel);
    stroke = extendStroke(stroke, q);
    drawPreview(preview, stroke);
    if (stroke.mode === 'brush') showAiEraseBrush(eng, q);
  };
  const up = () => {
    stop();
    hideAiEraseBrush(eng);
    void finishStroke(eng, stroke, preview, sel);
  };
  const stop = () => {
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', up);
    eng.aiErase.stopGesture = null;
  };
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', up);
  eng.aiErase.stopGesture = () => {
    stop();
    preview.destroy();
    eng.layers.annotation.batchDraw();
  };
}

export function buildMask(stroke: EraseStroke, sel: Rect, ratio: number, brushWidth: number): HTMLCanvasElement {
  const size = maskSize(sel, ratio);
  const { canvas, ctx } = newCanvas(size.width, size.height, '创建蒙版画布失败');
  paintMask(ctx, size, maskSteps(stroke, sel, ratio, brushWidth));
  return canvas;
}

async function finishStroke(eng: AnnotationEngine, stroke: EraseStroke, preview: Konva.Shape, sel: Rect): Promise<void> {
  const s = eng.store;
  const layer = eng.layers.annotation;
  const drop = () => {
    preview.destroy();
    layer.batchDraw();
  };
  if (!strokeCounts(stroke) || !avx2Gate(eng, 'AI 擦图')) return drop();
  const place = answerPlace(eng, sel);
  let imgBase64: string;
  let mask: HTMLCanvasElement;
  let maskBase64: string;
  try {
    imgBase64 = base64Of(backgroundPart(eng, place).toDataURL('image/png'));
    mask = buildMask(stroke, sel, eng.pixelRatio, s.widths.eraser);
    maskBase64 = base64Of(mask.toDataURL('image/png'));
  } catch (err) {
    drop();
    return aiToast(eng, 'toast.eraseFail', { msg: errorText(err) });
  }
  drop();
  const epoch = eng.epoch;
  s.aiErase.processing = true;
  startBusyOutline(eng);
  try {
    const answer = await eng.call<string>('ai_erase', { imgBase64, maskBase64 });
    if (eng.epoch !== epoch) return eng.log('[AI] 擦图结果到达时截图已结束，丢弃', 'warn');
    await drawAnswerBack(eng, String(answer ?? ''), place, { clear: false, decodeFailure: '融合图解码失败', mask });
    stopBusyOutline(eng);
    aiToast(eng, 'toast.eraseDone', undefined, 'success');
    eng.bump('feature.ai_erase');
    eng.call('track_event_cmd', { name: 'ai_erase_used', props: { region: stroke.mode } }).catch(() => undefined);
  } catch (err) {
    stopBusyOutline(eng);
    if (eng.epoch !== epoch) return;
    const text = errorText(err);
    eng.log(`[AI] 擦图失败: ${text}`, 'warn');
    const f = classifyAiFailure('erase', text);
    if (f.kind === 'notAvailable') aiToast(eng, 'common.notAvailable');
    else if (f.kind === 'cpu') showAiUnsupported(eng, BACKEND_GATE_NAMES.erase);
    else if (f.kind === 'modelMissing') aiToast(eng, 'toast.eraseModelMissing');
    else aiToast(eng, 'toast.eraseFail', { msg: text });
  } finally {
    s.aiErase.processing = false;
  }
}
