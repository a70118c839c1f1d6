// What the AI actions share: the processor gate with its dialog, the busy outline, drawing a
// picture answer back into the background, and the transparency backdrop.
import Konva from 'konva';

import { checkerTile } from '../../checker';
import { errorText, type CommandCall } from '../../command';
import { translate } from '../../i18n/catalog';
import type { AnnotatorStore } from '../../store/annotator-store';
import { busyHueStep, type AiAction } from '../ai-answers';
import { answerTarget, keepMaskedOnly } from '../geometry/erase-mask';
import type { Point, Rect } from '../types';
import { backgroundCanvas, replaceBackground } from './background';
import { newCanvas } from './canvas';
import type { Log } from './log';
import type { AnnotationEngine } from './engine';

const FRAME_BLUE = '#2080f0';

// ---- the processor gate -----------------------------------------------------------------

function dialogCentre(eng: AnnotationEngine): Point {
  const s = eng.store;
  const p = eng.lastPointer;
  const under = p && s.monitors.find((m) => p.x >= m.left && p.x < m.left + m.width && p.y >= m.top && p.y < m.top + m.height);
  const m = under || s.activeMonitor;
  if (m) return { x: m.left + m.width / 2, y: m.top + m.height / 2 };
  return { x: window.innerWidth / 2, y: window.innerHeight / 2 };
}

export function showAiUnsupported(eng: AnnotationEngine, name: string): void {
  eng.log(`[AI] 本机无 AVX2，拦截「${name}」`, 'warn');
  eng.store.aiUnsupported = { show: true, center: dialogCentre(eng), dontShow: false };
}

export function avx2Gate(eng: AnnotationEngine, name: string): boolean {
  if (eng.prefs.aiSupported) return true;
  showAiUnsupported(eng, name);
  return false;
}

// The dialog's button: closes it, and stores the box's choice when it differs from what the
// tool bar shows now. The setting's change event later reloads every page's preferences.
export async function confirmAiUnsupported(store: AnnotatorStore, call: CommandCall, log: Log): Promise<void> {
  const hide = store.aiUnsupported.dontShow;
  store.aiUnsupported.show = false;
  if (hide !== store.showAiButtons) return;
  const before = store.showAiButtons;
  store.showAiButtons = !hide;
  try {
    await call('set_hide_ai_entry', { hidden: hide });
    log(`[AI] 弹窗确认：隐藏 AI 入口 = ${hide}`, 'debug');
  } catch (err) {
    store.showAiButtons = before;
    log(`[AI] 保存「隐藏 AI 入口」失败: ${errorText(err)}`, 'warn');
  }
}

// ---- the busy outline -------------------------------------------------------------------

const busy = new WeakMap<AnnotationEngine, { hue: number; last: number; frame: number }>();

const anyProcessing = (s: AnnotatorStore) =>
  s.aiCutout.processing || s.aiErase.processing || s.ocr.processing || s.translate.processing;

export function startBusyOutline(eng: AnnotationEngine): void {
  if (eng.mode !== 'screenshot' || busy.has(eng)) return;
  const st = { hue: 0, last: -Infinity, frame: 0 };
  busy.set(eng, st);
  const tick = (now: number) => {
    if (busy.get(eng) !== st) return;
    if (!anyProcessing(eng.store)) return stopBusyOutline(eng);
    const outline = eng.frame?.outline;
    if (outline && busyHueStep(st, now)) {
      outline.setAttrs({
        strokeWidth: 6, stroke: `hsl(${st.hue}, 90%, 55%)`, shadowColor: `hsl(${st.hue}, 80%, 60%)`, shadowBlur: 8, shadowEnabled: true,
      });
      outline.getLayer()?.batchDraw();
    }
    st.frame = requestAnimationFrame(tick);
  };
  eng.frame?.outline.strokeWidth(6);
  st.frame = requestAnimationFrame(tick);
}

export function stopBusyOutline(eng: AnnotationEngine): void {
  const st = busy.get(eng);
  if (!st) return;
  cancelAnimationFrame(st.frame);
  busy.delete(eng);
  const outline = eng.frame?.outline;
  if (!outline) return;
  outline.setAttrs({ stroke: FRAME_BLUE, strokeWidth: 3, shadowBlur: 0, shadowEnabled: false });
  outline.getLayer()?.batchDraw();
}

// ---- answers ----------------------------------------------------------------------------

async function decodePng(b64: string, failure: string): Promise<HTMLImageElement> {
  const img = new Image();
  img.src = `data:image/png;base64,${b64}`;
  try {
    await img.decode();
  } catch {
    throw new Error(failure);
  }
  if (!img.naturalWidth || !img.naturalHeight) throw new Error(failure);
  return img;
}

// Where in the background's pixels the answer for `sel` goes, taken when the request is
// sent: the selection may move, and the editor's zoom change, before the answer comes.
export function answerPlace(eng: AnnotationEngine, sel: Rect): Rect {
  const node = eng.background.node;
  const pos = eng.mode === 'editor' && node ? { x: node.x(), y: node.y() } : { x: 0, y: 0 };
  return answerTarget(sel, pos, eng.pixelRatio);
}

// The answer at the mask's size, transparent wherever the mask did not ask for a change.
function maskedAnswer(img: HTMLImageElement, mask: HTMLCanvasElement): HTMLCanvasElement {
  const { width, height } = mask;
  const { canvas, ctx } = newCanvas(width, height);
  const maskCtx = mask.getContext('2d');
  if (!maskCtx) throw new Error('创建画布失败');
  ctx.drawImage(img, 0, 0, width, height);
  const pixels = ctx.getImageData(0, 0, width, height);
  keepMaskedOnly(pixels.data, maskCtx.getImageData(0, 0, width, height).data);
  ctx.putImageData(pixels, 0, 0);
  return canvas;
}

// Draws a picture answer back into the background at `place` (from answerPlace). `clear`
// empties the place first, so that the answer's transparent pixels stay transparent. With
// `mask` (the erase mask sent with the request) only the pixels the mask asked to repaint
// change; the rest of the place keeps the background's own.
export async function drawAnswerBack(
  eng: AnnotationEngine, b64: string, place: Rect, opts: { clear: boolean; decodeFailure: string; mask?: HTMLCanvasElement },
): Promise<void> {
  const img = await decodePng(b64, opts.decodeFailure);
  const { width, height } = eng.background.size;
  const { canvas, ctx } = newCanvas(width, height);
  ctx.drawImage(backgroundCanvas(eng), 0, 0, width, height);
  if (opts.clear) ctx.clearRect(place.x, place.y, place.w, place.h);
  ctx.drawImage(opts.mask ? maskedAnswer(img, opts.mask) : img, place.x, place.y, place.w, place.h);
  replaceBackground(eng, canvas);
}

// The toast for an answer, when the page has one.
export function aiToast(eng: AnnotationEngine, key: string, args?: Record<string, string>, kind: 'info' | 'success' = 'info'): void {
  eng.actions.showToast?.(translate(key, args), kind);
}

export const BACKEND_GATE_NAMES: Record<AiAction, string> = { cutout: 'AI 抠图（后端门禁）', erase: 'AI 擦图（后端门禁）' };

// ---- the transparency backdrop ----------------------------------------------------------

const CHECKER = '#cfd3da';

export function transparencyBackdrop(eng: AnnotationEngine, on: boolean): void {
  eng.transparency = on;
  if (eng.mode === 'editor') return fitTransparencyBackdrop(eng);
  const el = eng.container;
  if (!el) return;
  const st = el.style;
  if (!on) {
    st.removeProperty('background-color');
    st.removeProperty('background-image');
    st.removeProperty('background-size');
    st.removeProperty('background-position');
    return;
  }
  st.backgroundColor = '#eef0f3';
  st.backgroundImage = [
    `linear-gradient(45deg, ${CHECKER} 25%, transparent 25%)`,
    `linear-gradient(-45deg, ${CHECKER} 25%, transparent 25%)`,
    `linear-gradient(45deg, transparent 75%, ${CHECKER} 75%)`,
    `linear-gradient(-45deg, transparent 75%, ${CHECKER} 75%)`,
  ].join(', ');
  st.backgroundSize = '16px 16px';
  st.backgroundPosition = '0 0, 0 8px, 8px -8px, -8px 0';
}

// The editor's backdrop: a checkered rectangle on a layer under the picture, where the
// picture is shown now. The editor's stage is larger than the picture when the picture is
// smaller than the window, so a backdrop of the whole stage would checker the margin too.
// Called again by every new layout, which moves and sizes the picture.
export function fitTransparencyBackdrop(eng: AnnotationEngine): void {
  const st = eng.stage;
  if (eng.mode !== 'editor' || !st) return;
  const picture = eng.background.node;
  const show = eng.transparency && !!picture;
  let layer = eng.layers.checker;
  if (!layer) {
    if (!show) return;
    layer = new Konva.Layer({ listening: false });
    st.add(layer);
    layer.moveToBottom();
    eng.layers.checker = layer;
  }
  let rect = layer.findOne<Konva.Rect>('Rect');
  if (!rect) {
    if (!show) return;
    const tile = checkerTile();
    if (!tile) return;
    rect = new Konva.Rect({ listening: false, perfectDrawEnabled: false, fillPatternRepeat: 'repeat' });
    rect.fillPatternImage(tile);
    layer.add(rect);
  }
  if (picture) rect.setAttrs({ x: picture.x(), y: picture.y(), width: picture.width(), height: picture.height() });
  rect.visible(show);
  layer.batchDraw();
}
