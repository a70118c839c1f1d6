// QR reading of the selection: every code of the picture goes into the panel's results and
// the run's history; copying, opening and closing end the capture. One instance per page.
import { errorText, type CommandCall } from '../../command';
import { initialQr, type AnnotatorStore, type Point, type QrResult } from '../../store/annotator-store';
import { centreRatio, clockTime, isQrUrl } from './qr-rules';
import type { QrDecoder } from './zxing-decoder';

type Level = 'debug' | 'info' | 'warn' | 'error';

export interface SelectionPicture { pixels: ImageData; dataUrl: string }

export interface QrHost {
  store: AnnotatorStore;
  call: CommandCall;
  log(msg: string, level?: Level): void;
  t(key: string, params?: Record<string, unknown>): string;
  decode: QrDecoder;
  // The selection rendered at the pixel ratio, or null without one.
  picture(): SelectionPicture | null;
  // Centre of the monitor holding the selection's centre, else the selection's centre.
  panelCentre(): Point | null;
  // The selection goes; the overlay stays in the selection phase behind the panel.
  clearSelection(): void;
  hideAidsForPanel(): void;
  showToast(text: string, kind?: 'info' | 'success'): void;
  errorDialog(message: string, title: string): void;
  finishCapture(): void;
  now(): number;
  clock(): Date;
}

export class QrReading {
  // Raised by every reset: a decode that ends after it belongs to a capture that has ended or
  // been replaced.
  private generation = 0;

  constructor(private readonly h: QrHost) {}

  // The panel closes with its capture; the history stays for the life of the page.
  reset(): void {
    this.generation++;
    const s = this.h.store;
    s.qr = { ...initialQr(), history: s.qr.history };
  }

  async scan(): Promise<void> {
    const h = this.h;
    const pic = h.picture();
    if (!pic) return;
    const { width: w, height: ht } = pic.pixels;
    const start = h.now();
    const generation = this.generation;
    let codes: Awaited<ReturnType<QrDecoder>> = [];
    let failure = '';
    try {
      codes = await h.decode(pic.pixels);
    } catch (e) {
      failure = errorText(e);
      h.log(`[二维码] 解码失败: ${failure}`, 'warn');
    }
    if (generation !== this.generation) return h.log('[二维码] 解码结果属于已结束的截图，丢弃', 'debug');
    const latency = Math.round(h.now() - start);
    h.clearSelection();
    const report = (outcome: Record<string, unknown>) =>
      void h.call('vps_track_cmd', { name: 'feature_call', props: { feature: 'qr', latency_ms: latency, input_px: w * ht, ...outcome } })
        .catch(() => undefined);
    // A decoder that could not run has not looked at the picture: saying that it holds no
    // code would be false.
    if (failure) {
      report({ result: 'fail', qr_code_count: 0, fail_reason: 'other' });
      return h.showToast(`${h.t('dlg.errorTitle')}: ${failure}`);
    }
    if (codes.length === 0) {
      report({ result: 'fail', qr_code_count: 0, fail_reason: 'no_text' });
      return h.showToast(h.t('toast.noQrFound'));
    }
    const results: QrResult[] = codes.map((c) => ({
      text: c.text, isUrl: isQrUrl(c.text), center: centreRatio(c.topLeft, c.bottomRight, w, ht),
    }));
    const s = h.store;
    const time = clockTime(h.clock());
    for (const r of results) s.qr.history.unshift({ text: r.text, isUrl: r.isUrl, time });
    h.hideAidsForPanel();
    Object.assign(s.qr, {
      image: pic.dataUrl, imgW: w, imgH: ht, results, selected: results.length === 1 ? 0 : -1, center: h.panelCentre(), show: true,
    });
    h.log(`[二维码] 识别到 ${results.length} 个码，耗时 ${latency}ms`, 'info');
    void h.call('track_event_cmd', { name: 'qr_scanned', props: { count: String(results.length) } }).catch(() => undefined);
    report({ result: 'success', qr_code_count: results.length });
    void h.call('bump_usage', { key: 'feature.qr' }).catch(() => undefined);
  }

  select(index: number): void {
    const s = this.h.store;
    if (index >= 0 && index < s.qr.results.length) s.qr.selected = index;
  }

  // The capture ends only once the text is on the clipboard; a failed write is said and the
  // panel stays.
  async copy(text: string): Promise<boolean> {
    const h = this.h;
    try {
      await h.call('set_clipboard_text', { text });
    } catch (e) {
      const msg = errorText(e);
      h.log(`[二维码] 复制失败: ${msg}`, 'warn');
      h.showToast(h.t('dlg.copyFail', { msg }));
      return false;
    }
    h.showToast(h.t('toast.copied'), 'success');
    this.close();
    return true;
  }

  async open(url: string): Promise<void> {
    const h = this.h;
    try {
      await h.call('open_url', { url });
    } catch (e) {
      return h.errorDialog(h.t('dlg.openLinkFail', { msg: errorText(e) }), h.t('dlg.errorTitle'));
    }
    this.close();
  }

  close(): void {
    const s = this.h.store;
    s.qr.show = false;
    s.qr.results = [];
    s.qr.image = '';
    s.qr.selected = -1;
    this.h.finishCapture();
  }
}
