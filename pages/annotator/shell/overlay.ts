// The overlay page's engine: the annotation stage (kept from capture to capture), the
// presenting road, the selection phase with its loupe and keys, the GPU renderer, and the
// end of a capture (Esc with its confirmation, finishing and the reset).
import { watch } from 'vue';

import { annotationEngine } from '../../shared/annotation/annotate-phase';
import { clearBackground, setBackgroundStrips, showBackgroundCanvas } from '../../shared/annotation/engine/background';
import type { AnnotationEngine, EngineActions } from '../../shared/annotation/engine/engine';
import { exportRegion } from '../../shared/annotation/engine/export';
import { showAiUnsupported, startBusyOutline, transparencyBackdrop } from '../../shared/annotation/engine/ai-common';
import { aiCutout } from '../../shared/annotation/engine/ai-cutout';
import { leaveAiErase, toggleAiErase } from '../../shared/annotation/engine/ai-erase';
import { TranslationOverlay } from '../../shared/annotation/engine/translate-overlay';
import { removeStampPreview } from '../../shared/annotation/engine/stamps';
import { QrReading } from '../../shared/annotation/qr/qr-scan';
import { decodeQrCodes } from '../../shared/annotation/qr/zxing-decoder';
import { TextExtraction } from '../../shared/annotation/text-extraction/ocr-action';
import { nativeCall, type CommandCall } from '../../shared/command';
import { listen } from '../../shared/events';
import { translate } from '../../shared/i18n/catalog';
import { invoke, op } from '../../shared/bridge';
import { createOutputs, type Outputs } from '../../shared/outputs/outputs';
import { shellOps } from '../../shared/shell-ops';
import { readStored, STORAGE_KEYS, writeStored } from '../../shared/storage';
import { annotatorStore, initialEscConfirm, type AnnotatorStore, type CaptureTab } from '../../shared/store/annotator-store';
import { Loupe } from '../loupe/loupe';
import { Recorder } from '../recording/recorder';
import { giveBackMemorySoon } from '../present/give-back-memory';
import { mountPresenter, setDocumentVisible } from '../present/mount';
import type { Presenter, Surface } from '../present/present';
import type { SharedFrame } from '../present/shared-frames';
import type { LoadedTile } from '../present/tiles';
import { GpuRenderers } from '../renderer-webgl/gpu-renderer';
import { hoverAnimFrom, HOVER_ANIM_MS } from '../selection/highlight-motion';
import { scaleRect, type MonitorBox, type Point, type Rect } from '../selection/rect-rules';
import { SelectionPhase, type CaptureData } from '../selection/selection-phase';
import { StageSelectionDrawing } from '../selection/stage-drawing';
import { CaptureEnd } from './capture-end';

type Level = 'debug' | 'info' | 'warn' | 'error';

export interface OverlayElements {
  stage: HTMLElement;
  loupe: HTMLCanvasElement;
  repaint: HTMLElement;
}

const WARMUP_FRAME_MS = 160;
const TOAST_MS = 1600;
const one = (v: number) => v.toFixed(1);

const rectOf = (v: unknown): Rect | null => {
  const o = v as Record<string, unknown> | null;
  return o && [o.x, o.y, o.w, o.h].every((n) => typeof n === 'number' && Number.isFinite(n))
    ? { x: o.x as number, y: o.y as number, w: o.w as number, h: o.h as number } : null;
};
const rectList = (v: unknown): Rect[] => (Array.isArray(v) ? v.map(rectOf).filter((r): r is Rect => !!r) : []);
const toMonitor = (r: Rect): MonitorBox => ({ left: r.x, top: r.y, width: r.w, height: r.h });
// What the recording controls show: the phase, the bars, the countdown and the card.
const recordingView = (s: AnnotatorStore) => ({
  phase: s.recPhase, recording: s.recording, paused: s.recPaused, time: s.recTime, countdown: s.countdown,
  bar: s.recConfigBarPos, tab: s.tab, mic: s.micOn, spk: s.spkOn, card: s.recSave, hint: s.sizeHint.show,
});

// A page element's box in page pixels, when it is rendered.
function elementRect(selector: string): Rect | null {
  const el = document.querySelector(selector);
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return r.width > 0 && r.height > 0 ? { x: r.left, y: r.top, w: r.width, h: r.height } : null;
}

export function waitFrame(limitMs: number): Promise<{ waitMs: number; timedOut: boolean }> {
  const start = performance.now();
  return new Promise((resolve) => {
    let done = false;
    const end = (timedOut: boolean) => {
      if (done) return;
      done = true;
      resolve({ waitMs: performance.now() - start, timedOut });
    };
    requestAnimationFrame(() => end(false));
    setTimeout(() => end(true), limitMs);
  });
}

export class Overlay implements Surface {
  readonly store: AnnotatorStore;
  readonly call: CommandCall;
  readonly engine: AnnotationEngine;
  readonly selection: SelectionPhase;
  readonly loupe: Loupe;
  readonly renderers: GpuRenderers;
  presenter: Presenter | null = null;
  drawing!: StageSelectionDrawing;
  readonly end: CaptureEnd;
  readonly outputs: Outputs;
  readonly ocr: TextExtraction;
  readonly qr: QrReading;
  readonly recorder: Recorder;
  // The selection the QR reader reads (stage pixels).
  private qrRect: Rect | null = null;
  readonly translation: TranslationOverlay;
  mounted = false;
  hoverMs = HOVER_ANIM_MS;
  captureSize: { width: number; height: number } | null = null;
  private firstPoint: Point | null = null;
  private els: OverlayElements | null = null;
  private repaintFlip = false;
  private toastTimer: ReturnType<typeof setTimeout> | null = null;
  private unlisten: Array<() => void> = [];

  constructor(opts: { store?: AnnotatorStore; call?: CommandCall } = {}) {
    this.store = opts.store ?? annotatorStore;
    this.call = opts.call ?? nativeCall;
    this.engine = annotationEngine({ call: this.call, actions: this.actions() });
    this.selection = new SelectionPhase({
      store: this.store,
      call: this.call,
      log: (m, level) => this.log(m, level),
      drawing: { show: (r) => this.drawing.show(r), clear: (k) => this.drawing.clear(k), setCursor: (c) => this.drawing.setCursor(c) },
      viewport: () => ({ width: window.innerWidth, height: window.innerHeight }),
      now: () => performance.now(),
      frame: (cb) => requestAnimationFrame(() => cb()),
      cancelFrame: (id) => cancelAnimationFrame(id),
      setTimer: (fn, ms) => setTimeout(fn, ms),
      clearTimer: (t) => clearTimeout(t),
      captureId: () => this.presenter?.captureId ?? 0,
      presenting: () => this.presenter?.presenting ?? false,
      hoverAnimMs: () => this.hoverMs,
      pointerPausedUntil: () => this.engine.pointerPauseUntil,
      stagePointer: () => this.engine.stage?.getPointerPosition() ?? null,
      updateLoupe: (p) => this.loupe.update(p),
      hideLoupe: () => this.loupe.hide(),
      releaseSharedView: () => this.presenter?.frames.releaseView(),
      repaint: (at) => this.repaint(at),
      handOver: (r) => this.handOver(r),
    });
    this.loupe = new Loupe({
      store: this.store,
      call: this.call,
      canvas: () => this.els?.loupe ?? null,
      viewport: () => ({ width: window.innerWidth, height: window.innerHeight }),
      captureSize: () => this.captureSize,
      pixels: () => this.sharedPixels(),
      picture: () => this.engine.background.picture,
      strips: () => this.engine.background.strips,
    });
    this.renderers = new GpuRenderers({
      createCanvas: () => document.createElement('canvas'),
      now: () => performance.now(),
      log: (m) => this.log(m),
      viewport: () => ({ width: window.innerWidth, height: window.innerHeight }),
      dpr: () => window.devicePixelRatio || 1,
      mounted: () => this.mounted,
      idle: giveBackMemorySoon,
    });
    this.outputs = createOutputs({
      mode: 'screenshot',
      call: this.call,
      raw: (cmd, body, headers) => invoke(cmd, body, headers),
      shell: shellOps(),
      t: translate,
      exportCanvas: (r) => exportRegion(this.engine, r ?? this.engine.region),
      exportDataUrl: (r) => exportRegion(this.engine, r ?? this.engine.region).toDataURL('image/png'),
      selection: () => this.engine.region,
      pixelRatio: () => this.engine.pixelRatio,
      origin: () => this.engine.origin,
      finishCapture: () => this.finishCapture(),
      leaveAiErase: () => leaveAiErase(this.engine),
      quickSaveTarget: () => {
        const r = this.engine.region;
        return r && r.w >= 1 && r.h >= 1 ? r : this.selection.quickTarget();
      },
      recording: () => this.store.recording,
      hasPicture: () => true,
      showToast: (text, kind) => this.showToast(text, kind),
    });
    this.translation = new TranslationOverlay({
      engine: this.engine,
      call: this.call,
      t: translate,
      showToast: (text, kind) => this.showToast(text, kind),
      log: (m, level) => this.log(m, level),
      exportBase64: (r) => exportRegion(this.engine, r).toDataURL('image/png').replace(/^data:image\/png;base64,/, ''),
      leaveAiErase: () => leaveAiErase(this.engine),
    });
    this.end = new CaptureEnd({
      store: this.store,
      call: this.call,
      log: (m, level) => this.log(m, level),
      capture: () => this.presenter,
      editor: this.engine.mode === 'editor',
      lastPointer: () => this.selection.lastPointer,
      viewport: () => ({ width: window.innerWidth, height: window.innerHeight }),
      now: () => performance.now(),
      clearPage: () => {
        this.resetOverlay(false);
        this.selection.clearSelectionLayers();
        // The parked window keeps painting: a frame of it shown before the next capture's
        // picture is in must not hold this one's, so the background, with the canvas shown
        // under the stage, is cleared and hidden.
        this.renderers.pictureEnded();
        clearBackground(this.engine);
      },
      setDocumentVisible,
      repaint: () => this.repaint(),
      waitFrame,
    });
    this.ocr = new TextExtraction({
      store: this.store,
      call: this.call,
      log: (m, level) => this.log(m, level),
      bump: (key) => this.engine.bump(key),
      t: translate,
      overlay: true,
      region: () => this.engine.region,
      pixelRatio: () => this.engine.pixelRatio,
      exportPng: (r) => exportRegion(this.engine, r).toDataURL('image/png').replace(/^data:image\/png;base64,/, ''),
      captureId: () => this.presenter?.captureId ?? 0,
      aiSupported: () => this.engine.prefs.aiSupported,
      showToast: (text, kind) => this.showToast(text, kind),
      processorBlocked: (feature) => showAiUnsupported(this.engine, feature),
      showBusy: () => startBusyOutline(this.engine),
      hideAidsForResults: () => this.hideAidsForResults(),
      leaveAiErase: () => leaveAiErase(this.engine),
      finishCapture: () => void this.finishCapture(),
    });
    this.qr = new QrReading({
      store: this.store,
      call: this.call,
      log: (m, level) => this.log(m, level),
      t: translate,
      decode: decodeQrCodes,
      picture: () => this.selectionPicture(),
      panelCentre: () => this.qrPanelCentre(),
      clearSelection: () => {
        this.selection.clearSelectionLayers();
        this.store.sizeHint.show = false;
        this.store.selRect = null;
      },
      hideAidsForPanel: () => {
        this.store.showModeBar = false;
        this.store.showMenu = false;
        this.store.showTip = false;
      },
      showToast: (text, kind) => this.showToast(text, kind),
      errorDialog: (message, title) => void shellOps().messageDialog(message, title, 'error').catch(() => undefined),
      finishCapture: () => void this.finishCapture(),
      now: () => performance.now(),
      clock: () => new Date(),
    });
    this.recorder = new Recorder({
      store: this.store,
      call: this.call,
      t: translate,
      log: (m, level) => this.log(m, level),
      readStored,
      writeStored: (key, value) => void writeStored(key, value),
      now: () => performance.now(),
      setTimer: (fn, ms) => setTimeout(fn, ms),
      clearTimer: (t) => clearTimeout(t),
      settle: (ms) => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, ms))),
      origin: () => this.engine.origin,
      scale: () => this.engine.pixelRatio,
      viewport: () => ({ width: window.innerWidth, height: window.innerHeight }),
      lastPointer: () => this.selection.lastPointer,
      showArmedFrame: (r) => this.drawing.armedFrame(r),
      shadeAround: (r) => this.drawing.shadeAround(r),
      shadeAll: () => this.drawing.clear(true),
      liveDesktop: (on) => this.liveDesktop(on),
      clearSelection: () => {
        this.selection.clearSelectionLayers();
        this.store.sizeHint.show = false;
      },
      recBarRect: () => elementRect('[data-part="rec-bar"]'),
      recCardRect: () => elementRect('[data-part="rec-save"]'),
      messageDialog: (message, title, kind) => shellOps().messageDialog(message, title, kind).catch(() => undefined),
      saveDialog: (path, filters) => shellOps().saveDialog(path, filters),
      showToast: (text, kind) => this.showToast(text, kind),
      finishCapture: () => this.finishCapture(),
      clock: () => new Date(),
    });
    this.recorder.loadPrefs();
    // The recording controls change the page outside the stage; the window is composed again
    // after each change, as after the stage's own.
    watch(
      () => recordingView(this.store),
      () => requestAnimationFrame(() => this.repaint()),
      { deep: true },
    );
    const lineNos = readStored(STORAGE_KEYS.ocrLineNos);
    this.store.ocr.showLineNos = lineNos !== '0';
  }

  // ---- text extraction and QR reading -----------------------------------------------------

  private selectionPicture(): { pixels: ImageData; dataUrl: string } | null {
    const r = this.qrRect;
    if (!r || r.w < 1 || r.h < 1) return null;
    const canvas = exportRegion(this.engine, r);
    const ctx = canvas.getContext('2d');
    if (!ctx) return null;
    return { pixels: ctx.getImageData(0, 0, canvas.width, canvas.height), dataUrl: canvas.toDataURL('image/png') };
  }

  private qrPanelCentre(): Point | null {
    const r = this.qrRect;
    if (!r) return null;
    const c = { x: r.x + r.w / 2, y: r.y + r.h / 2 };
    const m = this.store.monitors.find((b) => c.x >= b.left && c.x < b.left + b.width && c.y >= b.top && c.y < b.top + b.height);
    return m ? { x: m.left + m.width / 2, y: m.top + m.height / 2 } : c;
  }

  private hideAidsForResults(): void {
    const s = this.store;
    const eng = this.engine;
    eng.setCursorTemporarily('default');
    eng.layers.regionFrame?.visible(false);
    eng.layers.regionFrame?.batchDraw();
    Object.assign(s, { showModeBar: false, showMenu: false, showToolbar: false, showSubbar: false, showTip: false });
    s.sizeHint.show = false;
  }

  // While recording the frozen picture and its shade give way to the live desktop.
  liveDesktop(on: boolean): void {
    const eng = this.engine;
    if (!eng.stage) return;
    const shown = eng.background.shown;
    if (shown) shown.style.visibility = on ? 'hidden' : '';
    eng.layers.background.visible(!on && !shown);
    eng.layers.shade?.visible(!on);
    eng.stage.batchDraw();
    this.repaint();
  }

  chooseTab(tab: CaptureTab): void {
    this.recorder.switchTab(tab);
  }

  toggleOcrLineNos(): void {
    this.ocr.toggleLineNos((v) => void writeStored(STORAGE_KEYS.ocrLineNos, v));
  }

  log(msg: string, level?: Level): void {
    this.call('dbg_log', level ? { msg, level } : { msg }).catch(() => undefined);
  }

  // ---- the engine's hooks into the page -------------------------------------------------

  private actions(): EngineActions {
    return {
      copySelection: ({ notify }) => this.copy(this.engine.region, notify),
      copyQuickTarget: () => this.copy(this.selection.quickTarget(), false),
      saveAs: () => void this.outputs.saveAs(),
      saveAsQuickTarget: () => {
        const r = this.selection.quickTarget();
        if (r) void this.outputs.saveAs(r);
      },
      quickSave: () => void this.outputs.quickSave(),
      pinSelection: () => void this.outputs.pinSelection(),
      aiCutout: () => void aiCutout(this.engine),
      toggleAiErase: () => toggleAiErase(this.engine),
      translateRegion: () => void this.translation.translateRegion(),
      pinQuickTarget: () => {
        const r = this.selection.quickTarget();
        if (r) void this.outputs.pinSelection(r);
      },
      finishCapture: () => void this.finishCapture(),
      abortCapture: () => this.escapePressed(),
      confirmAbort: () => this.confirmEsc(),
      cancelAbort: () => this.cancelEsc(),
      showToast: (text, kind) => this.showToast(text, kind),
      selectionKey: (e) => this.selectionKey(e),
      selectionWheel: (e) => {
        if (!this.selection.wheel(e.deltaY)) return false;
        e.preventDefault();
        return true;
      },
      selectionHover: (p) => this.selection.queuePointer(p),
      stopSelectionWork: () => {
        this.selection.cancelPointerWork();
        this.selection.newProbeEpoch();
        this.presenter?.frames.releaseView();
      },
      hideLoupe: () => this.loupe.hide(),
      hoverAnimMs: (v) => { this.hoverMs = hoverAnimFrom(v); },
      ocrAction: (lite) => void this.ocr.run(lite ?? false),
      closeOcrResults: () => this.ocr.reset(),
      closeRecordingSaveDialog: () => void this.recorder.closeCard(),
      stopRecording: (discard) => void this.recorder.stop(discard),
    };
  }

  private selectionKey(e: KeyboardEvent): boolean {
    if (e.key === 'Tab') {
      e.preventDefault();
      this.selection.toggleDetection();
      this.showToast(translate(this.store.uiaElement ? 'toast.detectElement' : 'toast.detectWindow'));
      return true;
    }
    if (e.key === 'Shift') return this.loupe.cycleFormat();
    if (e.key.toLowerCase() === 'c' && !e.ctrlKey && !e.altKey && !e.metaKey) return this.loupe.copy();
    return false;
  }

  private sharedPixels() {
    const f = this.presenter?.frames.view;
    const size = this.captureSize;
    if (!f || f.released || !f.bytes || !size || f.captureId !== this.presenter?.captureId ||
        f.width !== size.width || f.height !== size.height)
      return null;
    return { bytes: f.bytes, width: f.width, height: f.height, stride: f.stride, order: f.format === 'bgra8-top-down' ? 'bgra' as const : 'rgba' as const };
  }

  // ---- mount ------------------------------------------------------------------------------

  mount(els: OverlayElements): void {
    this.els = els;
    this.drawing = new StageSelectionDrawing(this.engine);
    this.engine.mount(els.stage);
    this.mounted = true;
    this.installStageHandlers();
    this.unlisten.push(listen<unknown>('uia-anim-changed', (v) => { this.hoverMs = hoverAnimFrom(v); }));
    this.unlisten.push(listen<unknown>('record-encoder-ended', () => void this.recorder.encoderEnded()));
    this.presenter = mountPresenter(els.stage, this, () => this.warmUp());
  }

  unmount(): void {
    this.mounted = false;
    for (const off of this.unlisten.splice(0)) off();
    this.selection.cancelPointerWork();
    this.presenter?.frames.releaseView();
    this.renderers.dispose(this.renderers.cached, true);
    this.engine.unmount();
  }

  // Stage handlers of the selection phase; a stage reset removes them with every other one.
  private installStageHandlers(): void {
    const st = this.engine.stage;
    if (!st) return;
    const at = (evt: Event): Point | null => {
      st.setPointersPositions(evt);
      return st.getPointerPosition();
    };
    st.on('pointerdown.select', (e) => {
      if (this.store.phase !== 'select' || (e.evt as PointerEvent).button !== 0) return;
      const p = at(e.evt);
      if (p) this.selection.press(p);
    });
    st.on('pointermove.select', (e) => {
      if (this.store.phase !== 'select') return;
      const p = at(e.evt);
      if (p) this.selection.move(p, e.evt);
    });
    st.on('pointerup.select', (e) => {
      if (this.store.phase !== 'select') return;
      this.selection.release(at(e.evt));
    });
  }

  // ---- the presenting road's surface ----------------------------------------------------

  prepare(p: Record<string, unknown>, scaleRatio: number): void {
    const id = this.presenter?.captureId ?? 0;
    if (this.drawing.drawn) {
      const t0 = performance.now();
      this.selection.clearSelectionLayers();
      this.repaint();
      this.log(`[选区缓存清理] capture_id=${id} 新截图前兜底清理旧选区=${one(performance.now() - t0)}ms`);
    }
    this.engine.keyboard.rearmFirstKeyLog();
    const children = Array.isArray(p.native_children_by_window) ? p.native_children_by_window : [];
    const windows = rectList(p.windows).map((r) => scaleRect(r, scaleRatio));
    const cursor = typeof p.cursor_x === 'number' && typeof p.cursor_y === 'number'
      ? { x: p.cursor_x / scaleRatio, y: p.cursor_y / scaleRatio } : null;
    const data: CaptureData = {
      scaleRatio,
      originX: typeof p.origin_x === 'number' ? p.origin_x : 0,
      originY: typeof p.origin_y === 'number' ? p.origin_y : 0,
      snapshot: { windows, children: windows.map((_, i) => rectList(children[i]).map((r) => scaleRect(r, scaleRatio))) },
      copyOnly: p.copy_only === true,
      cursor,
    };
    this.firstPoint = cursor;
    this.selection.prepare(data);
    const eng = this.engine;
    eng.pixelRatio = scaleRatio;
    eng.origin = { x: data.originX, y: data.originY };
    eng.copyOnly = data.copyOnly;
    const active = rectOf(p.active_monitor);
    this.store.activeMonitor = active ? toMonitor(scaleRect(active, scaleRatio)) : null;
    void this.loadMonitors(data);
  }

  private async loadMonitors(c: CaptureData): Promise<void> {
    let list: Rect[] = [];
    try {
      list = rectList(await op<unknown>('window.monitors'));
    } catch {
      /* an empty list: the payload's active monitor stays the only one known */
    }
    this.store.monitors = list.map((m) => toMonitor(scaleRect({ ...m, x: m.x - c.originX, y: m.y - c.originY }, c.scaleRatio)));
  }

  reset(): void {
    // The stage is reset after the capture's payload was read: the monitor it named stays, or
    // the size hint and the snap levels would go without one until the monitor list arrives.
    const active = this.store.activeMonitor;
    this.resetOverlay(true);
    this.store.activeMonitor = active;
    this.engine.resetStage();
    this.installStageHandlers();
  }

  showPixels(frame: SharedFrame) {
    const size = { width: frame.width, height: frame.height };
    const r = this.renderers.renderSharedFrame(frame, size, (f) => this.presenter?.frames.releaseFrame(f));
    showBackgroundCanvas(this.engine, r.canvas, size);
    this.captureSize = size;
    return {
      sharedRendererMode: r.rendererMode, sharedTextureMode: r.textureMode, sharedSetupMs: r.setupMs,
      sharedResizeMs: r.resizeMs, sharedTextureAllocMs: r.textureAllocMs, sharedUploadMs: r.uploadMs, sharedRenderMs: r.renderMs,
    };
  }

  showTiles(tiles: LoadedTile[], width: number, height: number): void {
    const strips = tiles.map((t) => ({ y: t.tile.y, width: t.tile.width, height: t.tile.height, image: t.image }));
    setBackgroundStrips(this.engine, strips, { width, height }, false);
    this.captureSize = { width, height };
  }

  drawBackground(): void {
    // A picture shown under the stage needs no drawing.
    if (!this.engine.background.shown) this.engine.layers.background.draw();
  }

  firstSelection(point: Point | null): void {
    this.firstPoint = point;
    this.selection.firstFrame(point);
  }

  applyPreset(rect: Rect): void {
    this.selection.applyPreset(rect);
  }

  clear(): void {
    this.selection.clearSelectionLayers();
  }

  presented(): void {
    this.selection.presented(this.firstPoint);
  }

  // ---- the end of the selection ---------------------------------------------------------

  private handOver(selection: Rect): void {
    // A capture-and-copy trigger copies the region whatever tab was chosen meanwhile.
    if (this.engine.copyOnly) return this.enterAnnotatePhase(selection);
    const tab = this.store.tab;
    if (tab === 'qrcode') {
      this.qrRect = { ...selection };
      return void this.qr.scan();
    }
    if (tab === 'rec' || tab === 'gif') return this.recorder.arm(selection);
    this.enterAnnotatePhase(selection);
  }

  enterAnnotatePhase(selection: Rect): void {
    this.engine.setRegion(selection);
    this.engine.enterAnnotate();
    // The region's own frame stands where the selection's outline was.
    if (this.store.phase === 'annotate') this.drawing.hideOutline();
  }

  private copy(region: Rect | null, openEditor: boolean): void {
    if (region) void this.outputs.copySelection({ region, openEditor });
  }

  // ---- the end of a capture ---------------------------------------------------------------

  finishCapture(): Promise<void> {
    this.recorder.finished();
    return this.end.finishCapture();
  }

  escapePressed(): void {
    this.selection.abandonDrag();
    this.end.escapePressed();
  }

  confirmEsc(): void {
    this.end.confirmEsc();
  }

  cancelEsc(): void {
    this.end.cancelEsc();
  }

  resetOverlay(showModeBar = true): void {
    const s = this.store;
    const eng = this.engine;
    this.selection.cancelPointerWork();
    this.presenter?.frames.releaseView();
    this.selection.newProbeEpoch();
    this.selection.snapChain = [];
    this.selection.chainSource = 'none';
    this.selection.shownRect = null;
    this.selection.dragging = false;
    if (eng.stage) {
      // A text still edited when the capture ends takes its hidden field with it.
      eng.text.end();
      eng.select(null);
      eng.setCursorTemporarily('default');
      removeStampPreview(eng);
      leaveAiErase(eng);
      transparencyBackdrop(eng, false);
    }
    eng.pointer.stampPending = false;
    s.showToolbar = false;
    s.showSubbar = false;
    s.sizeHint.show = false;
    s.showTip = true;
    s.tipCorner = false;
    s.aiCutout.resultB64 = '';
    s.aiEraseActive = false;
    this.loupe.hide();
    s.currentTool = null;
    s.wheelHint.show = false;
    eng.stepCounter = s.stepStart;
    s.activeMonitor = null;
    this.liveDesktop(false);
    this.drawing?.armedFrame(null);
    s.escConfirm = initialEscConfirm();
    this.ocr.reset();
    this.qr.reset();
    s.translate.processing = false;
    this.translation?.clear();
    this.recorder.reset(eng.copyOnly);
    if (showModeBar) requestAnimationFrame(() => { s.showModeBar = true; });
    else s.showModeBar = false;
  }

  // The transparent window is composed again after stage changes.
  nudge(): void {
    this.repaint(this.firstPoint);
  }

  // The page paints the smallest box around all it changed in a frame: a nudged pixel in a
  // far corner made every move of the loupe a paint of most of the screen. At the pointer it
  // lies among what the move changes, beneath the pointer's own image.
  repaint(at?: Point | null): void {
    const el = this.els?.repaint;
    if (!el) return;
    this.repaintFlip = !this.repaintFlip;
    el.style.background = this.repaintFlip ? 'rgba(0,0,0,0.004)' : 'rgba(0,0,0,0.008)';
    if (at) Object.assign(el.style, { left: `${Math.max(0, Math.floor(at.x))}px`, top: `${Math.max(0, Math.floor(at.y))}px` });
  }

  showToast(text: string, kind: 'info' | 'success' = 'info'): void {
    const s = this.store;
    s.toast = text;
    s.toastKind = kind;
    s.showToast = true;
    if (this.toastTimer) clearTimeout(this.toastTimer);
    this.toastTimer = setTimeout(() => { s.showToast = false; }, TOAST_MS);
  }

  // ---- warm-up --------------------------------------------------------------------------

  async warmUp(): Promise<number> {
    const start = performance.now();
    this.engine.resetStage();
    this.installStageHandlers();
    const w = window.innerWidth, h = window.innerHeight;
    const side = Math.min(32, w, h);
    this.drawing.show({ x: Math.max(0, Math.floor(w / 2) - 16), y: Math.max(0, Math.floor(h / 2) - 16), w: side, h: side });
    this.selection.clearSelectionLayers();
    this.repaint();
    const stageMs = performance.now() - start;
    const webgl = this.renderers.prewarmRenderer();
    const frame = await waitFrame(WARMUP_FRAME_MS);
    const totalMs = performance.now() - start;
    this.log(`[截图引擎预热] total=${one(totalMs)}ms Stage复用+首绘=${one(stageMs)}ms WebGL=${one(webgl.totalMs)}ms ` +
      `真实上传=${one(webgl.dataUploadMs)}ms GPU完成=${one(webgl.gpuWarmupMs)}ms rAF=${one(frame.waitMs)}ms ` +
      `rAF超时=${frame.timedOut} WebGL成功=${webgl.success}`);
    giveBackMemorySoon(); // what the stage's first full-size paints took
    return totalMs;
  }
}
