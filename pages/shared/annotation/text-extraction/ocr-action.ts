// Text extraction on a selection: the request to the native OCR command, the result state
// the text layer and the panel show, copy-all and leaving the result. One instance per
// engine; the page supplies the picture, the capture's identity and its messages.
import { errorText, type CommandCall } from '../../command';
import type { AnnotatorStore } from '../../store/annotator-store';
import { initialOcr } from '../../store/annotator-store';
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

  constructor(private readonly h: TextExtractionHost) {}

  reset(): void {
    this.generation++;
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
    if (!lite && s.ocr.lite && s.ocr.show && s.ocr.lines.length > 0) {
      s.ocr.lite = false;
      s.ocr.showPanel = true;
      h.log('[OCR] 模式切换：精简版→完整版', 'debug');
      return h.hideAidsForResults();
    }
    const region = h.region();
    if (!region || s.ocr.processing) return;
    const ratio = h.pixelRatio();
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
      const png = h.exportPng(region);
      h.log(`[OCR] 选区已导出 base64，长度=${png.length}，开始 invoke ocr_extract_text`, 'debug');
      const raw = await h.call('ocr_extract_text', { pngBase64: png });
      if (stale()) return h.log('[OCR] 识别结果属于已结束的截图，丢弃', 'debug');
      const answer = readOcrAnswer(raw);
      if (!answer) throw '识别结果格式不符';
      h.log(`[OCR] invoke 成功，识别到 ${answer.lines.length} 行文字`, 'debug');
      Object.assign(s.ocr, {
        imgW: answer.imgW, imgH: answer.imgH,
        lines: toPageLines(answer.lines, { x: region.x, y: region.y, width: region.w, height: region.h }, ratio),
        hot: [], ranges: [], selSide: null,
        sel: { x: region.x, y: region.y, width: region.w, height: region.h }, scaleRatio: ratio,
        show: true, showPanel: !lite, lite,
      });
      h.bump('feature.ocr');
      if (!lite) h.hideAidsForResults();
    } catch (e) {
      if (stale()) return;
      const error = errorText(e);
      h.log(`[OCR] 识别失败: ${errorForLog(error)}`, 'warn');
      if (!lite) s.ocr.showPanel = s.ocr.show;
      if (!lite) this.showFailure(error);
    } finally {
      if (!stale()) s.ocr.processing = false;
    }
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
