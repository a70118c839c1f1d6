// The translation of a selection shown in the picture: the native side sends the selected
// picture to the chosen online service; its answer comes back as a whole translated
// picture, or as text regions that are laid over the selection as boxes holding the
// translation. Either lies on a layer of its own above the others, so that copy, save and
// pin carry it, and it stays until the next translation or the end of the capture. The
// services' texts are drawn as plain canvas text, never read as markup.
import Konva from 'konva';

import { errorText, type CommandCall } from '../../command';
import type { Rect } from '../types';
import { answerPlace, drawAnswerBack, startBusyOutline } from './ai-common';
import type { AnnotationEngine } from './engine';

export interface TranslatedRegion {
  x: number;
  y: number;
  w: number;
  h: number;
  context?: string;
  translated?: string;
  bg_color?: string;
}

export interface TranslateAnswer {
  img_w?: number;
  img_h?: number;
  regions?: TranslatedRegion[];
  fused_image_base64?: string;
}

export const TEXT_FONT = 'Microsoft YaHei, Noto Sans CJK SC, sans-serif';
export const TRANSLATION_TEXT = 'translation-text';
const MEASURE_FONT = 'Microsoft YaHei, sans-serif';

export function boxFill(colour: string | undefined): string {
  return colour && /^#[0-9a-fA-F]{6}$/.test(colour) ? colour : '#ffffff';
}

// A region of the sent picture on the stage. The picture the service saw may have been
// scaled down before sending; its size says by how much.
export function regionOnStage(sel: Rect, reg: TranslatedRegion, ratio: number, imgW?: number, imgH?: number): Rect {
  const sx = imgW && imgW > 0 ? sel.w / imgW : 1 / ratio;
  const sy = imgH && imgH > 0 ? sel.h / imgH : 1 / ratio;
  return { x: sel.x + reg.x * sx, y: sel.y + reg.y * sy, w: reg.w * sx, h: reg.h * sy };
}

export type Measure = (text: string, width: number, size: number) => { width: number; height: number };

// The largest whole font size from 6 up at which the word-wrapped text fits the box.
export function fitFontSize(text: string, box: { w: number; h: number }, measure: Measure): number {
  let low = 6;
  let high = Math.max(8, Math.floor(box.h));
  let best = 6;
  while (low <= high) {
    const mid = Math.floor((low + high) / 2);
    const m = measure(text, box.w, mid);
    if (m.height <= box.h && m.width <= box.w + 0.5) {
      best = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return best;
}

export function konvaMeasure(): Measure {
  const scratch = new Konva.Text({ fontFamily: MEASURE_FONT, wrap: 'word' });
  return (text, width, size) => {
    scratch.setAttrs({ text, width, fontSize: size });
    // The widest wrapped line, not the box it was given.
    const lines = scratch.textArr.map((l) => l.width);
    return { width: lines.length ? Math.max(...lines) : 0, height: scratch.height() };
  };
}

type Translate = (key: string, vars?: Record<string, string>) => string;

// The toast for a failed translation; the codes are matched anywhere in the text.
export function failureToast(err: string, t: Translate): string {
  if (err.includes('TRANSLATE_LIMIT')) return t('toast.translateLimit');
  if (err.includes('OCR_NO_TEXT')) return t('toast.ocrNoText');
  if (err.includes('TRANSLATE_API_ERROR')) return t('toast.translateApiError', { msg: err.slice(err.lastIndexOf(':') + 1) });
  if (err.includes('TRANSLATE_CREDENTIAL')) return t('toast.translateCredential');
  return t('toast.translateFail', { msg: err });
}

export interface TranslationDeps {
  engine: AnnotationEngine;
  call: CommandCall;
  t: Translate;
  showToast(text: string, kind?: 'info' | 'success'): void;
  log(msg: string, level?: 'debug' | 'info' | 'warn' | 'error'): void;
  exportBase64(region: Rect): string;
  leaveAiErase(): void;
  debugBoxes?: () => boolean;
}

export class TranslationOverlay {
  private overlay: Konva.Layer | null = null;
  private debug: Konva.Layer | null = null;
  // Raised when the capture ends, so that an answer for an ended capture is dropped.
  private epoch = 0;

  constructor(private readonly deps: TranslationDeps) {}

  get layer(): Konva.Layer | null {
    return this.overlay;
  }

  clear(): void {
    this.epoch++;
    this.removeLayers();
  }

  private removeLayers(): void {
    this.overlay?.destroy();
    this.debug?.destroy();
    this.overlay = null;
    this.debug = null;
  }

  async translateRegion(): Promise<void> {
    const eng = this.deps.engine;
    const deps = this.deps;
    const region = eng.region;
    if (!region || eng.store.translate.processing) return;
    deps.leaveAiErase();
    let pngBase64: string;
    // An earlier translation is not sent again as part of the picture.
    const shown = this.overlay?.visible() ?? false;
    this.overlay?.visible(false);
    try {
      pngBase64 = deps.exportBase64(region);
    } catch (e) {
      deps.showToast(deps.t('toast.translateFail', { msg: errorText(e) }));
      return;
    } finally {
      this.overlay?.visible(shown);
    }
    const epoch = this.epoch;
    eng.store.translate.processing = true;
    startBusyOutline(eng);
    try {
      const answer = await deps.call<TranslateAnswer>('online_translate_image', { pngBase64 });
      if (epoch !== this.epoch) return deps.log(`[翻译] 截图已结束，丢弃翻译结果 regions=${answer?.regions?.length ?? 0}`, 'info');
      await this.show(answer, this.placeNow(region), epoch);
    } catch (e) {
      if (epoch !== this.epoch) return;
      deps.showToast(failureToast(errorText(e), deps.t));
    } finally {
      if (epoch === this.epoch) eng.store.translate.processing = false;
    }
  }

  // In the editor the region is the picture's place in the current layout, which a zoom or a
  // resize during the wait has moved and scaled: the answer goes where the picture now lies.
  // In the overlay the picture stays put and a moved region is another part of it.
  private placeNow(sent: Rect): Rect {
    const eng = this.deps.engine;
    return eng.mode === 'editor' && eng.region ? { ...eng.region } : sent;
  }

  // Draws an answer over `sel` (the selection it was made for).
  async show(answer: TranslateAnswer, sel: Rect, epoch = this.epoch): Promise<void> {
    const eng = this.deps.engine;
    const stage = eng.stage;
    if (!stage) return;
    const fused = answer.fused_image_base64 ?? '';
    if (fused) {
      // The service's own picture becomes the background, as an erase does: on a layer of its
      // own above the rest it hid every annotation drawn after it, on screen and in exports.
      if (epoch !== this.epoch) return;
      this.removeLayers();
      await drawAnswerBack(eng, fused, answerPlace(eng, sel), { clear: false, decodeFailure: '融合图解码失败' });
    } else {
      this.buildRegions(answer, sel);
    }
    this.hideSelectionAids();
    this.deps.showToast(this.deps.t('toast.translateDone'), 'success');
    eng.bump('feature.translate');
  }

  private buildRegions(answer: TranslateAnswer, sel: Rect): void {
    const eng = this.deps.engine;
    const stage = eng.stage!;
    this.removeLayers();
    const overlay = new Konva.Layer({ listening: true });
    const debug = new Konva.Layer({ listening: false, visible: this.deps.debugBoxes?.() ?? false });
    const measure = konvaMeasure();
    for (const reg of answer.regions ?? []) {
      const box = regionOnStage(sel, reg, eng.pixelRatio, answer.img_w, answer.img_h);
      debug.add(new Konva.Rect({ ...box, width: box.w, height: box.h, stroke: '#00ff00', strokeWidth: 1, listening: false }));
      const text = reg.translated ?? '';
      if (!text) continue;
      const size = fitFontSize(text, box, measure);
      overlay.add(new Konva.Rect({ x: box.x, y: box.y, width: box.w, height: box.h, fill: boxFill(reg.bg_color), listening: false }));
      overlay.add(new Konva.Text({
        x: box.x, y: box.y, width: box.w, height: box.h, text, fontFamily: TEXT_FONT, fontSize: size, fill: '#111',
        stroke: '#fff', strokeWidth: Math.max(1, size / 14), fillAfterStrokeEnabled: true,
        align: 'left', verticalAlign: 'middle', wrap: 'word', draggable: true, name: TRANSLATION_TEXT,
      }));
    }
    stage.add(debug);
    stage.add(overlay);
    this.debug = debug;
    this.overlay = overlay;
    debug.batchDraw();
    overlay.batchDraw();
  }

  private hideSelectionAids(): void {
    const eng = this.deps.engine;
    eng.layers.regionFrame?.visible(false);
    eng.layers.regionFrame?.batchDraw();
    eng.store.sizeHint.show = false;
  }
}
