// Text extraction on a selection: the request to the native OCR command, the result state
// the text layer and the panel show, copy-all and leaving the result. One instance per
// engine; the page supplies the picture, the capture's identity and its messages.
import { errorText, type CommandCall } from '../../command';
import type { AnnotatorStore } from '../../store/annotator-store';
import { initialOcr } from '../../store/annotator-store';
import { sameRegion } from '../geometry/region-rules';
import type { Rect } from '../types';
import { classifyOcrFailure, errorForLog, joinForCopy, readOcrAnswer, toPageLines } from './ocr-rules';

type Level = 'debug' | 'info' | 'warn' | 'error';

export interface TextExtractionHost {
  store: AnnotatorStore;
  call: CommandCall;
  log(msg: string, level?: Level): void;
  bump(key: string): void;
  t(key: string, params?: Record<string, unknown>): string;
  overlay: boolean;
  region(): Rect | null;
  pixelRatio(): number;
  // The selection as Base64 PNG (no data-URL prefix).
  exportPng(r: Rect): string;
  // The capture an answer belongs to; an answer for another is dropped.
  captureId(): number;
  aiSupported(): boolean;
  showToast(text: string, kind?: 'info' | 'success'): void;
  // The processor dialog for a blocked feature.
  processorBlocked(feature: string): void;
  // Bars, tips and the selection frame give way to the results.
  hideAidsForResults(): void;
  leaveAiErase(): void;
  // The selection's outline runs its colours while a recognition the user asked for is under way.
  showBusy(): void;
  finishCapture(): void;
}

const FEATURE = '提取文字';

export class TextExtraction {
  // Raised by every reset: an answer that was asked for before it belongs to a capture that
  // has ended or been replaced.
  private generation = 0;
  // Asked for while a run is under way, taken up when its answer comes: the region was moved
  // (the answer is for a region the user has left), the extract button was pressed during an
  // automatic run (its answer opens in full).
  private regionMoved = false;
  private fullWanted = false;
  private runningLite = false;

  constructor(private readonly h: TextExtractionHost) {}

  reset(): void {
    this.generation++;
    this.regionMoved = false;
    this.fullWanted = false;
    const s = this.h.store;
    s.ocr = { ...initialOcr(), showLineNos: s.ocr.showLineNos };
  }

  async run(lite: boolean): Promise<void> {
    const h = this.h;
    const s = h.store;
    if (!lite && !h.aiSupported()) {
      h.log(`[AI] 本机无 AVX2，拦截「${FEATURE}」`, 'warn');
      return h.processorBlocked(FEATURE);
    }
    // The lines shown during an automatic run may be those of a region the user has left, so
    // the button waits for that run's answer, which then opens in full.
    if (!lite && s.ocr.processing && this.runningLite) {
      this.fullWanted = true;
      s.ocr.showPanel = true;
      if (h.overlay) h.showBusy();
      return h.log('[OCR] 精简版识别进行中，完整版等待其结果', 'debug');
    }
    if (!lite && s.ocr.lite && s.ocr.show && s.ocr.lines.length > 0) {
      s.ocr.lite = false;
      s.ocr.showPanel = true;
      h.log('[OCR] 模式切换：精简版→完整版', 'debug');
      return h.hideAidsForResults();
    }
    const region = h.region();
    if (!region) return;
    if (s.ocr.processing) {
      // Only the automatic extraction runs again on its own, when a region moves.
      if (lite) this.regionMoved = true;
      return;
    }
    h.log(`[OCR] 开始识别，模式=${h.overlay ? 'screenshot' : 'editor'}，lite=${lite}，选区=${JSON.stringify(region)}`, 'debug');
    h.log(`[OCR] 模式切换：${lite ? '精简版' : '完整版'}`, 'debug');
    h.leaveAiErase();
    s.ocr.processing = true;
    // The automatic run leaves the selection as it is; only a run the user asked for glows.
    if (!lite && h.overlay) h.showBusy();
    // Without a result yet, the open panel says that recognition is under way.
    if (!lite) s.ocr.showPanel = true;
    const generation = this.generation;
    const capture = h.captureId();
    const stale = () => generation !== this.generation || capture !== h.captureId();
    try {
      // An answer for a region moved meanwhile is dropped and the current region read instead.
      let at: Rect | null = region;
      while (at && !(await this.readOnce(at, lite, stale))) {
        at = h.region();
        lite = !this.fullWanted;
        h.log(`[OCR] 选区已变，丢弃旧选区的结果并重新识别，选区=${JSON.stringify(at)}`, 'debug');
      }
    } finally {
      if (!stale()) {
        s.ocr.processing = false;
        this.fullWanted = false;
      }
    }
  }

  // One request; false when its answer was dropped because the region moved meanwhile.
  private async readOnce(region: Rect, lite: boolean, stale: () => boolean): Promise<boolean> {
    const h = this.h;
    const s = h.store;
    const ratio = h.pixelRatio();
    this.runningLite = lite;
    this.regionMoved = false;
    // A move before the first automatic answer asks for nothing (there is no light result to
    // renew yet), so the answer itself checks that its region is still the one shown.
    const moved = () => this.regionMoved || (lite && !sameRegion(h.region(), region));
    try {
      const png = h.exportPng(region);
      h.log(`[OCR] 选区已导出 base64，长度=${png.length}，开始 invoke ocr_extract_text`, 'debug');
      const raw = await h.call('ocr_extract_text', { pngBase64: png });
      if (stale()) {
        h.log('[OCR] 识别结果属于已结束的截图，丢弃', 'debug');
        return true;
      }
      if (moved()) return false;
      const answer = readOcrAnswer(raw);
      if (!answer) throw '识别结果格式不符';
      const full = !lite || this.fullWanted;
      h.log(`[OCR] invoke 成功，识别到 ${answer.lines.length} 行文字`, 'debug');
      Object.assign(s.ocr, {
        imgW: answer.imgW, imgH: answer.imgH,
        lines: toPageLines(answer.lines, { x: region.x, y: region.y, width: region.w, height: region.h }, ratio),
        hot: [], ranges: [], selSide: null,
        sel: { x: region.x, y: region.y, width: region.w, height: region.h }, scaleRatio: ratio,
        show: true, showPanel: full, lite: !full,
      });
      h.bump('feature.ocr');
      if (full) h.hideAidsForResults();
    } catch (e) {
      if (stale()) return true;
      if (moved()) return false;
      const full = !lite || this.fullWanted;
      const error = errorText(e);
      h.log(`[OCR] 识别失败: ${errorForLog(error)}`, 'warn');
      if (full) s.ocr.showPanel = s.ocr.show;
      if (full) this.showFailure(error);
    }
    return true;
  }

  private showFailure(error: string): void {
    const h = this.h;
    const f = classifyOcrFailure(error);
    if (f.kind === 'cpu') return h.processorBlocked(FEATURE);
    if (f.kind === 'unsupported') return h.showToast(f.text || h.t('toast.ocrUnsupported'));
    if (f.kind === 'noText') return h.showToast(h.t('toast.ocrNoText'));
    h.showToast(h.t('toast.ocrFail', { msg: f.msg }));
  }

  // Copy-all ends the capture only once the text is on the clipboard; a failed write is said
  // and the results stay, so that the user can try again.
  async copyAll(): Promise<boolean> {
    const h = this.h;
    const lines = h.store.ocr.lines;
    const text = joinForCopy(lines);
    try {
      await h.call('set_clipboard_text', { text });
    } catch (e) {
      const msg = errorText(e);
      h.log(`[OCR] 复制文字失败: ${msg}`, 'warn');
      h.showToast(h.t('dlg.copyFail', { msg }));
      return false;
    }
    h.log(`[OCR] 复制文字：字符数=${[...text].length} 行数=${lines.length}`, 'info');
    h.showToast(h.t('toast.copiedAllText'), 'success');
    this.reset();
    if (h.overlay) h.finishCapture();
    return true;
  }

  toggleLineNos(store: (value: string) => void): void {
    const s = this.h.store;
    s.ocr.showLineNos = !s.ocr.showLineNos;
    this.h.bump('feature.ocr_line_nos');
    store(s.ocr.showLineNos ? '1' : '0');
  }

  closePanel(): void {
    this.h.store.ocr.showPanel = false;
  }
}
