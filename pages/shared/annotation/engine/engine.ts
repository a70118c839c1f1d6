// The annotation engine: one scene-graph stage of fixed layers over the background picture,
// with the history, the tools, the pointer dispatch and the keys of the annotate phase.
// One instance per page; the overlay's lives from capture to capture.
import Konva from 'konva';

import { nativeCall, type CommandCall } from '../../command';
import { listen } from '../../events';
import { annotatorStore, type AnnotatorStore } from '../../store/annotator-store';
import { createPrefsLoader } from '../../store/annotator-prefs';
import { createToolOptionSetters, type ToolOptionSetters } from '../../store/tool-setters';
import { History } from '../history';
import { physical } from '../geometry/region-rules';
import type { EngineMode, Point, Rect } from '../types';
import { stopBusyOutline, transparencyBackdrop } from './ai-common';
import { hideAiEraseBrush, leaveAiErase, newAiEraseState } from './ai-erase';
import { backgroundReady, emptyBackground, hideShownCanvas, type Background } from './background';
import { placeBarsSoon, updateSubbarVisibility } from './bars';
import { setCursor, strokeCursorOff, strokeCursorOn, toolDefaultCursor } from './cursor';
import { installDrawHandlers, resetPointerState, type PointerState, newPointerState } from './dispatch';
import { replaceArrowKind, replaceShapeKind } from './draw-tools';
import { Keyboard } from './keyboard';
import { allLayers, blendDifference, compactLayer, createLayers, restoreLayer, type Layers } from './layers';
import { refitMagnifier, styleMagnifierBorder } from './magnifier';
import { applyMosaicFilter } from './mosaic';
import { bumpTo, logTo, type Log } from './log';
import { createOutlines, hideOutline, type Outlines } from './outlines';
import { Polyline } from './polyline';
import { buildRegionFrame, createShade, drawShade, type RegionFrame, type Shade } from './region-frame';
import type { RegionProbe } from './region-gesture';
import { configureTransformer, createTransformer, dropSelection, freezeOthers, selectedNodes } from './selection';
import { removeStampPreview, rebuildStampPreview, stampToolChosen } from './stamps';
import { applyToolStyle } from './style';
import { TextTool } from './text-tool';
import { onWheel } from './wheel';

// Operations of the page around the engine: the outputs, the capture's end, and the
// selection phase's own keys, wheel and hover. Each is optional; without it the key or
// button that would run it does nothing.
export interface EngineActions {
  copySelection?(opts: { notify: boolean }): void;
  saveAs?(): void;
  quickSave?(): void;
  pinSelection?(): void;
  // The tool bar's actions on the region that come with their features.
  aiCutout?(): void;
  toggleAiErase?(): void;
  translateRegion?(): void;
  // lite: the automatic extraction, which shows only the text layer and fails silently.
  ocrAction?(lite?: boolean): void;
  // The selection phase's quick-save target (the window or element under the pointer).
  copyQuickTarget?(): void;
  saveAsQuickTarget?(): void;
  pinQuickTarget?(): void;
  abortCapture?(): void;
  finishCapture?(): void;
  confirmAbort?(): void;
  cancelAbort?(): void;
  closeRecordingSaveDialog?(): void;
  stopRecording?(discard: boolean): void;
  closeOcrResults?(): void;
  showToast?(text: string, kind?: 'info' | 'success'): void;
  selectionKey?(e: KeyboardEvent): boolean;
  selectionWheel?(e: WheelEvent): boolean;
  selectionHover?(p: Point): void;
  stopSelectionWork?(): void;
  hideLoupe?(): void;
  hoverAnimMs?(ms: unknown): void;
}

export interface EngineOptions {
  mode?: EngineMode;
  store?: AnnotatorStore;
  call?: CommandCall;
  actions?: EngineActions;
}

const CURSOR_PATH = 'M0 0 L0 16.8 L4.2 12.9 L7 19.6 L9.6 18.5 L6.9 12 L12.4 12 Z';
const STAGE_EVENTS = 'pointerdown pointermove pointerup pointerenter pointerleave mousedown mousemove mouseup ' +
  'touchstart touchmove touchend click dblclick contextmenu wheel';

export class AnnotationEngine {
  readonly mode: EngineMode;
  readonly store: AnnotatorStore;
  readonly call: CommandCall;
  readonly log: Log;
  readonly bump: (key: string) => void;
  readonly actions: EngineActions;
  readonly history = new History<Konva.Node>();
  readonly polyline = new Polyline(this);
  readonly setters: ToolOptionSetters;
  private readonly prefsLoader: ReturnType<typeof createPrefsLoader>;
  readonly keyboard: Keyboard;
  readonly text: TextTool = new TextTool(this);

  container: HTMLElement | null = null;
  stage: Konva.Stage | null = null;
  layers!: Layers;
  transformer!: Konva.Transformer;
  outlines!: Outlines;
  shade: Shade | null = null;
  frame: RegionFrame | null = null;
  endpointHandles: Konva.Rect[] = [];
  cursorPicture: Konva.Path | null = null;

  pixelRatio = 1;
  origin: Point = { x: 0, y: 0 };
  background: Background = emptyBackground();
  region: Rect | null = null;
  stepCounter = 1;
  copyOnly = false;
  transparency = false;
  // Counts captures (stage resets): an AI answer for an earlier one is dropped.
  epoch = 0;
  aiErase = newAiEraseState();
  lastPointer: Point | null = null;
  pointerPauseUntil = 0;
  cursor = { stroke: false, shown: '' };
  pointer: PointerState = newPointerState();
  regionProbe: RegionProbe | null = null;
  private unlisten: Array<() => void> = [];

  constructor(opts: EngineOptions = {}) {
    this.mode = opts.mode ?? 'screenshot';
    this.store = opts.store ?? annotatorStore;
    this.call = opts.call ?? nativeCall;
    this.log = logTo(this.call);
    this.bump = bumpTo(this.call);
    this.actions = opts.actions ?? {};
    this.prefsLoader = createPrefsLoader({
      store: this.store, call: this.call, log: this.log, mode: this.mode, hoverAnimMs: (ms) => this.actions.hoverAnimMs?.(ms),
    });
    this.keyboard = new Keyboard(this);
    this.setters = createToolOptionSetters(this.store, {
      canChooseTool: () => this.mode !== 'editor' || backgroundReady(this),
      endToolGestures: () => { this.text.end(); this.polyline.finish(); },
      leaveAiErase: () => leaveAiErase(this),
      clearToolAids: () => {
        strokeCursorOff(this);
        hideOutline(this.outlines.move);
        hideOutline(this.outlines.selection);
        removeStampPreview(this);
        this.pointer.stampPending = false;
      },
      freezeAll: () => freezeOthers(this, null),
      toolChosen: () => {
        dropSelection(this);
        this.layers.annotation.batchDraw();
        hideAiEraseBrush(this);
        updateSubbarVisibility(this);
        setCursor(this, toolDefaultCursor(this));
        stampToolChosen(this);
      },
      applyToolStyle: () => applyToolStyle(this),
      setTextFontSize: (size) => this.text.setFontSize(size),
      setTextFontFamily: (family) => this.text.setFontFamily(family),
      rebuildStampPreview: () => rebuildStampPreview(this),
      applyMosaicFilter: () => { selectedNodes(this).forEach((n) => applyMosaicFilter(this, n)); this.layers.annotation.batchDraw(); },
      refitMagnifiers: () => { selectedNodes(this).forEach((n) => refitMagnifier(this, n)); this.layers.annotation.batchDraw(); },
      styleMagnifierBorders: () => { selectedNodes(this).forEach((n) => styleMagnifierBorder(this, n)); this.layers.annotation.batchDraw(); },
      finishPolyline: () => this.polyline.finish(),
      replaceShapeKind: (kind) => replaceShapeKind(this, kind),
      replaceArrowKind: (kind) => replaceArrowKind(this, kind),
      highlighterKindChanged: () => {
        if (this.store.currentTool !== 'highlighter' || this.store.phase !== 'annotate') return;
        if (this.store.highlighterKind === 'brush') strokeCursorOn(this);
        else { strokeCursorOff(this); setCursor(this, 'crosshair'); }
      },
      hideAiEraseBrush: () => hideAiEraseBrush(this),
      setStepCounter: (n) => { this.stepCounter = n; },
      bump: this.bump,
    });
  }

  get prefs() { return this.prefsLoader.prefs; }

  loadAnnotatorPrefs(force = false): Promise<void> {
    return this.prefsLoader.loadAnnotatorPrefs(force);
  }

  mount(container: HTMLElement): void {
    this.container = container;
    this.resetStage();
    void this.loadAnnotatorPrefs();
    const on = <K extends keyof WindowEventMap>(type: K, fn: (e: WindowEventMap[K]) => void, opts?: AddEventListenerOptions) => {
      window.addEventListener(type, fn as EventListener, opts);
      this.unlisten.push(() => window.removeEventListener(type, fn as EventListener, opts));
    };
    on('keydown', (e) => this.keyboard.onKeyDown(e));
    on('keyup', (e) => this.keyboard.onKeyUp(e));
    on('blur', () => this.keyboard.onWindowBlur());
    on('wheel', (e) => onWheel(this, e), { passive: false });
    on('pointermove', (e) => this.pointerMoved(e), { capture: true });
    const menu = (e: Event) => e.preventDefault();
    container.addEventListener('contextmenu', menu);
    this.unlisten.push(() => container.removeEventListener('contextmenu', menu));
    if (this.mode === 'editor') this.store.showToolbar = true;
    this.unlisten.push(listen('annotator-prefs-changed', () => void this.loadAnnotatorPrefs(true)));
  }

  unmount(): void {
    for (const off of this.unlisten.splice(0)) off();
    this.keyboard.onWindowBlur();
    resetPointerState(this);
    this.actions.stopSelectionWork?.();
    this.stage?.destroy();
    this.stage = null;
  }

  private pointerMoved(e: PointerEvent): void {
    if (!this.stage || performance.now() < this.pointerPauseUntil) return;
    const box = this.stage.container().getBoundingClientRect();
    this.setLastPointer({ x: e.clientX - box.left, y: e.clientY - box.top });
  }

  setLastPointer(p: Point): void {
    this.lastPointer = p;
    if (this.cursorPicture) {
      this.cursorPicture.position(p).visible(true);
      this.layers.cursor.batchDraw();
    }
  }

  // The editor's stage starts at the size of the area that scrolls round it.
  private viewport(): { width: number; height: number } {
    const area = this.mode === 'editor' ? this.container?.parentElement : null;
    if (area && area.clientWidth > 0 && area.clientHeight > 0) return { width: area.clientWidth, height: area.clientHeight };
    return { width: window.innerWidth, height: window.innerHeight };
  }

  // The stage of a new capture (or a new picture in the editor): nothing of the previous
  // one survives but the stage itself.
  resetStage(): void {
    this.epoch++;
    this.aiErase.stopGesture?.();
    stopBusyOutline(this);
    resetPointerState(this);
    this.polyline.cancel();
    this.text.end();
    this.actions.stopSelectionWork?.();
    const size = this.viewport();
    if (this.stage) {
      const st = this.stage;
      hideShownCanvas(this, false);
      st.off(STAGE_EVENTS);
      if (st.width() !== size.width || st.height() !== size.height) st.size(size);
      // Compacted layers stay compacted: the reset below compacts them all again, and sizing
      // them up in between would allocate full-screen canvases for nothing.
      for (const layer of allLayers(this.layers)) {
        layer.destroyChildren();
        layer.clear();
        layer.visible(true);
      }
    } else {
      try {
        this.stage = new Konva.Stage({ container: this.container as HTMLDivElement, ...size });
        this.layers = createLayers(this.stage, this.mode);
        this.log(`[标注] 画布初始化成功：${this.mode} 模式 尺寸=${size.width}x${size.height}`, 'info');
      } catch (e) {
        this.log(`[标注] 画布初始化失败：${e instanceof Error ? e.message : String(e)}`, 'error');
        throw e;
      }
    }
    for (const n of this.history.redo) n.destroy();
    this.background = emptyBackground();
    this.aiErase = newAiEraseState();
    transparencyBackdrop(this, false);
    this.frame = null;
    this.cursorPicture = null;
    this.endpointHandles = [];
    this.layers.textSelection.visible(false);
    this.layers.caret.visible(false);
    this.shade = this.layers.shade ? createShade(this.layers.shade) : null;
    this.transformer = createTransformer();
    this.layers.transformer.add(this.transformer);
    this.outlines = createOutlines(this.layers.transformer);
    blendDifference(this.layers.caret);
    blendDifference(this.layers.transformer);
    const l = this.layers;
    // The background gets its full size back with its next picture (or stays small under one
    // shown beneath the stage).
    for (const layer of [l.background, l.annotation, l.textSelection, l.caret, l.transformer, l.preview, l.cursor]) compactLayer(layer);
    l.regionFrame?.listening(false);
    // The selection's outline is drawn over the stage until the annotate phase.
    if (l.regionFrame) compactLayer(l.regionFrame);
    if (this.store.showCursor) this.showCursorPicture(true);
    this.history.clear();
    this.stepCounter = this.store.stepStart;
    this.store.phase = 'select';
    this.region = null;
    this.store.undoEmpty = true;
    this.store.redoEmpty = true;
    drawShade(this);
  }

  setRegion(r: Rect | null): void {
    this.region = r ? { ...r } : null;
    drawShade(this);
  }

  // Once a region is chosen in the overlay, or a picture is shown in the editor.
  enterAnnotate(): void {
    if (this.mode === 'screenshot' && this.copyOnly) return void this.actions.copySelection?.({ notify: false });
    if (this.mode === 'screenshot' && this.prefs.captureDoneMode === 'notify') {
      return void this.actions.copySelection?.({ notify: true });
    }
    this.actions.stopSelectionWork?.();
    this.actions.hideLoupe?.();
    const l = this.layers;
    for (const layer of [l.annotation, l.textSelection, l.caret, l.transformer, l.preview]) restoreLayer(layer);
    if (l.regionFrame) restoreLayer(l.regionFrame);
    blendDifference(l.caret);
    blendDifference(l.transformer);
    l.regionFrame?.listening(true);
    const s = this.store;
    s.phase = 'annotate';
    setCursor(this, toolDefaultCursor(this));
    s.showTip = false;
    s.showModeBar = false;
    s.showMenu = false;
    l.annotation.batchDraw();
    if (this.mode === 'screenshot') {
      buildRegionFrame(this);
      drawShade(this);
    }
    placeBarsSoon(this);
    updateSubbarVisibility(this);
    installDrawHandlers(this);
    if (this.mode === 'screenshot') this.autoExtractOnEnter();
  }

  private autoExtractOnEnter(): void {
    if (!this.prefs.autoOcr) return this.log('[OCR] 跳过自动提取文字：开关关闭', 'debug');
    const r = this.region;
    if (!r) return this.log('[OCR] 跳过自动提取文字：进入标注但无有效选区', 'debug');
    this.log(`[OCR] 自动提取文字：触发=进入标注 选区=${physical(r.w, this.pixelRatio)}x${physical(r.h, this.pixelRatio)}`, 'info');
    this.bump('feature.ocr_auto');
    this.actions.ocrAction?.(true);
  }

  // The captured pointer picture at the last pointer position.
  showCursorPicture(on: boolean): void {
    const layer = this.layers.cursor;
    this.cursorPicture?.destroy();
    this.cursorPicture = null;
    if (on) {
      restoreLayer(layer);
      this.cursorPicture = new Konva.Path({
        data: CURSOR_PATH, fill: '#fff', stroke: '#000', strokeWidth: 1, lineJoin: 'round', listening: false,
        shadowColor: 'rgba(0,0,0,0.5)', shadowBlur: 2, shadowOffset: { x: 1, y: 1 },
        visible: !!this.lastPointer, ...(this.lastPointer ?? {}),
      });
      layer.add(this.cursorPicture);
      layer.batchDraw();
    } else {
      layer.batchDraw();
      compactLayer(layer);
    }
  }

  setCursorTemporarily(cursor: string): void {
    setCursor(this, cursor);
  }

  restoreToolCursor(): void {
    if (this.cursor.stroke) strokeCursorOn(this);
    else setCursor(this, toolDefaultCursor(this));
  }

  selected(): Konva.Node[] {
    return this.transformer ? selectedNodes(this) : [];
  }

  select(nodes: Konva.Node[] | null): void {
    configureTransformer(this, nodes);
  }
}
