// The overlay's selection phase: the highlight under the pointer (windows, native child
// windows and, where the system answers, UI elements), the wheel through the levels, a
// click or a drag to choose the region, and the hand-over of that region.
import type { CommandCall } from '../../shared/command';
import type { AnnotatorStore } from '../../shared/store/annotator-store';
import { DragProbe } from './drag-probe';
import { answerRects, isNotAvailable, MAX_RETRIES, NEAR_PROBE_PX, RETRY_MS, within, type ElementAnswer, type ProbeRequest } from './element-probes';
import { HighlightMotion } from './highlight-motion';
import { area, contains, dragAccepted, dragRect, encloses, monitorAt, near, type Point, type Rect } from './rect-rules';
import { sizeHintFor } from './size-hint';
import {
  clampLevel, clickTarget, localChain, quickTarget, sameWindow, snapLevels, trimChain,
  type TargetState, type Viewport, type WindowSnapshot,
} from './snap';

export type ChainSource = 'none' | 'local' | 'uia';

// What the phase draws: the shade with the rectangle cut out (everything shaded for none),
// the outline, and their removal.
export interface SelectionDrawing {
  show(r: Rect | null): void;
  clear(keepFullShade: boolean): void;
  setCursor(cursor: string): void;
}

export interface SelectionDeps {
  store: AnnotatorStore;
  call: CommandCall;
  log: (msg: string, level?: 'debug' | 'info' | 'warn') => void;
  drawing: SelectionDrawing;
  viewport(): Viewport;
  now(): number;
  frame(cb: () => void): number;
  cancelFrame(id: number): void;
  setTimer(fn: () => void, ms: number): ReturnType<typeof setTimeout>;
  clearTimer(t: ReturnType<typeof setTimeout>): void;
  // The capture on the screen, and whether it is still being presented (or finished).
  captureId(): number;
  presenting(): boolean;
  hoverAnimMs(): number;
  // Real pointer moves are ignored until then after a keyboard cursor step.
  pointerPausedUntil(): number;
  stagePointer(): Point | null;
  updateLoupe(p: Point): void;
  hideLoupe(): void;
  releaseSharedView(): void;
  // The nudge, at the pointer when one is given.
  repaint(at?: Point | null): void;
  handOver(selection: Rect): void;
}

export interface CaptureData {
  scaleRatio: number;
  originX: number;
  originY: number;
  snapshot: WindowSnapshot;
  copyOnly: boolean;
  cursor: Point | null;
}

interface Deferred {
  point: Point;
  chain: Rect[];
  window: Rect;
  source: ChainSource;
  epoch: number;
  captureId: number;
  timer: ReturnType<typeof setTimeout>;
}

interface MoveFlags { initial?: boolean }

export const DEFER_MS = 24;
export const WHEEL_HOLD_MS = 200;
const WHEEL_RELEASE_PX = 100;

const last = <T>(a: readonly T[]): T | undefined => a[a.length - 1];

export class SelectionPhase {
  capture: CaptureData = { scaleRatio: 1, originX: 0, originY: 0, snapshot: { windows: [], children: [] }, copyOnly: false, cursor: null };
  snapChain: Rect[] = [];
  chainSource: ChainSource = 'none';
  snapLevel = 0;
  shownRect: Rect | null = null;
  selection: Rect | null = null;
  probeEpoch = 0;
  lastPointer: Point | null = null;
  dragging = false;
  dragMoved = false;
  dragAnchor: Point | null = null;
  wheelHoldUntil = 0;
  wheelHoldPoint: Point | null = null;
  queuedProbe: ProbeRequest | null = null;
  lastProbePoint: Point | null = null;
  movedDuringProbe = false;
  deferred: Deferred | null = null;
  // Whether the native side answers element queries at all; learnt from the first answer.
  elementsAvailable = true;

  private probing = false;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private pendingPointer: { p: Point; flags: MoveFlags } | null = null;
  private pointerFrame: number | null = null;
  private dragProbe: DragProbe | null = null;
  readonly motion: HighlightMotion;

  constructor(private readonly d: SelectionDeps) {
    this.motion = new HighlightMotion(
      { now: d.now, request: d.frame, cancel: d.cancelFrame },
      (r) => this.draw(r),
    );
  }

  private get store(): AnnotatorStore { return this.d.store; }
  private get detect(): boolean { return this.store.uiaElement; }
  private get selecting(): boolean { return this.store.phase === 'select' && this.store.mode === 'window'; }
  private wheelHeld(): boolean { return this.d.now() < this.wheelHoldUntil; }

  private targetState(): TargetState {
    return {
      shownRect: this.shownRect, snapChain: this.snapChain, snapLevel: this.snapLevel,
      monitor: this.store.activeMonitor, view: this.d.viewport(), snap: this.capture.snapshot, detect: this.detect,
    };
  }

  // ---- capture life ------------------------------------------------------------------

  // A new capture's data; the selection state starts empty.
  prepare(data: CaptureData): void {
    this.capture = data;
    if (data.cursor) this.lastPointer = data.cursor;
    this.cancelPointerWork();
    this.motion.forget();
    this.snapChain = [];
    this.chainSource = 'none';
    this.snapLevel = 0;
    this.shownRect = null;
    this.selection = null;
    this.queuedProbe = null;
    this.lastProbePoint = null;
    this.movedDuringProbe = false;
    this.wheelHoldUntil = 0;
    this.wheelHoldPoint = null;
    this.dropDeferred();
    this.cancelRetry();
    this.dragging = false;
  }

  // The selection before the window shows: the window under the cursor, drawn at once.
  firstFrame(point: Point | null): void {
    if (point) {
      this.snapChain = localChain(point, this.capture.snapshot, this.detect);
      this.chainSource = this.snapChain.length ? 'local' : 'none';
      this.snapLevel = 0;
      this.applyLevel(true);
      this.pointerMoved(point, { initial: true });
      return;
    }
    this.d.drawing.show(null);
    this.store.selRect = null;
    this.store.sizeHint.show = false;
  }

  // After the window has been shown the highlight follows the real pointer.
  presented(firstPoint: Point | null): void {
    // A preset region has already been handed over: the pointer no longer selects.
    if (this.selection || !this.selecting) return;
    const p = this.lastPointer ?? firstPoint;
    if (p) this.pointerMoved(p);
  }

  // A custom shot's rectangle: selected at once.
  applyPreset(r: Rect): void {
    const s = this.store;
    if (s.tab !== 'shot') {
      s.tab = 'shot';
      s.recPhase = 'idle';
      s.recRegion = null;
      s.showMenu = false;
      s.tipCorner = false;
    }
    this.snapChain = [];
    this.chainSource = 'none';
    this.newProbeEpoch();
    this.motion.stop();
    this.selection = { ...r };
    this.draw(r);
    s.sizeHint.show = false;
    this.d.handOver(this.selection);
  }

  // Stops everything that waits for a frame or a timer.
  cancelPointerWork(): void {
    if (this.pointerFrame !== null) this.d.cancelFrame(this.pointerFrame);
    this.pointerFrame = null;
    this.pendingPointer = null;
    this.motion.stop();
    this.cancelRetry();
    this.dropDeferred();
  }

  newProbeEpoch(): void {
    this.probeEpoch++;
    this.queuedProbe = null;
    this.lastProbePoint = null;
    this.movedDuringProbe = false;
    this.cancelRetry();
    this.dropDeferred();
  }

  clearSelectionLayers(keepFullShade = false): void {
    this.motion.stop();
    this.cancelPointerWork();
    this.d.releaseSharedView();
    this.newProbeEpoch();
    this.snapChain = [];
    this.chainSource = 'none';
    this.queuedProbe = null;
    this.shownRect = null;
    this.selection = null;
    this.motion.forget();
    this.d.drawing.clear(keepFullShade);
    this.store.selRect = null;
    this.store.sizeHint.show = false;
  }

  // ---- drawing -------------------------------------------------------------------------

  private draw(r: Rect): void {
    this.d.drawing.show(r);
    const s = this.store;
    s.selRect = r.w > 0 && r.h > 0 ? { ...r } : null;
    const hint = sizeHintFor(r, this.capture.scaleRatio, s.activeMonitor);
    s.sizeHint = { show: true, ...hint };
  }

  applyLevel(instant: boolean): void {
    const levels = snapLevels(this.snapChain, this.store.activeMonitor, this.d.viewport());
    if (!levels.length) return;
    this.snapLevel = clampLevel(this.snapLevel, levels.length);
    const target = levels[this.snapLevel];
    this.shownRect = target;
    const glide = !instant && this.detect && this.motion.drawn ? this.d.hoverAnimMs() : 0;
    this.motion.moveTo(target, glide);
  }

  applyChain(chain: Rect[], source: ChainSource, instant: boolean): void {
    const old = this.snapChain[0], next = chain[0];
    if (old && next && !near(next, old, 2) && !encloses(old, next)) this.snapLevel = 0;
    this.snapChain = chain;
    this.chainSource = chain.length ? source : 'none';
    this.applyLevel(instant);
  }

  localSnap(p: Point, force = false): void {
    if (this.store.mode !== 'window' || this.wheelHeld()) return;
    const chain = localChain(p, this.capture.snapshot, this.detect);
    const same = sameWindow(chain, this.snapChain) && chain.length > 0;
    const inside = !!this.snapChain[0] && contains(p, this.snapChain[0]);
    if (!force && inside && same) return this.dropDeferred();
    if (!force && this.detect && this.snapLevel === 0 && this.chainSource === 'uia' && same) {
      return this.deferSnap(p, chain, last(chain)!, 'local');
    }
    this.dropDeferred();
    this.applyChain(chain, 'local', true);
  }

  // ---- deferred snapping ---------------------------------------------------------------

  private dropDeferred(): void {
    if (this.deferred) this.d.clearTimer(this.deferred.timer);
    this.deferred = null;
  }

  private deferSnap(point: Point, chain: Rect[], window: Rect, source: ChainSource): void {
    const w = this.deferred;
    if (w && w.epoch === this.probeEpoch && w.captureId === this.d.captureId() && near(w.window, window, 2)) {
      Object.assign(w, { point, chain, source });
      return;
    }
    this.dropDeferred();
    this.deferred = {
      point, chain, window, source, epoch: this.probeEpoch, captureId: this.d.captureId(),
      timer: this.d.setTimer(() => this.fireDeferred(), DEFER_MS),
    };
  }

  fireDeferred(): void {
    const w = this.deferred;
    if (!w) return;
    this.dropDeferred();
    if (w.epoch !== this.probeEpoch || w.captureId !== this.d.captureId() || !this.selecting || !this.detect ||
        this.snapLevel !== 0 || this.wheelHeld())
      return;
    const p = this.lastPointer ?? w.point;
    const local = localChain(p, this.capture.snapshot, this.detect);
    const end = last(local);
    if (!end || !near(end, w.window, 2)) return;
    if (this.chainSource === 'uia' && this.snapChain[0] && contains(p, this.snapChain[0])) return;
    if (w.source === 'uia') {
      const trimmed = trimChain(w.chain, p, this.capture.snapshot, this.d.viewport());
      if (trimmed.length) return this.applyChain(trimmed, 'uia', false);
    }
    this.applyChain(local, 'local', false);
  }

  // ---- element probes ------------------------------------------------------------------

  private cancelRetry(): void {
    if (this.retryTimer !== null) this.d.clearTimer(this.retryTimer);
    this.retryTimer = null;
  }

  probeOnMove(p: Point, flags: MoveFlags = {}): void {
    if (!this.detect || !this.elementsAvailable) return;
    if (this.d.presenting() && !flags.initial) return;
    if (this.wheelHeld()) {
      const h = this.wheelHoldPoint;
      if (h && within(p, h, WHEEL_RELEASE_PX)) return;
      this.wheelHoldUntil = 0;
    }
    const first = this.snapChain[0];
    if (this.lastProbePoint && within(p, this.lastProbePoint, NEAR_PROBE_PX) && !this.movedDuringProbe &&
        (!first || contains(p, first)))
      return;
    this.cancelRetry();
    this.queueProbe(p, { initial: !!flags.initial, retry: false, retryNo: 0 });
  }

  private queueProbe(point: Point, f: { initial: boolean; retry: boolean; retryNo: number }): void {
    this.queuedProbe = { point, ...f, epoch: this.probeEpoch, captureId: this.d.captureId() };
    if (!this.probing) void this.probeLoop();
  }

  private async probeLoop(): Promise<void> {
    this.probing = true;
    try {
      while (this.queuedProbe) {
        const req = this.queuedProbe;
        this.queuedProbe = null;
        this.lastProbePoint = req.point;
        await this.runProbe(req);
      }
    } finally {
      this.probing = false;
    }
  }

  private async runProbe(req: ProbeRequest): Promise<void> {
    if (req.captureId !== this.d.captureId() || req.epoch !== this.probeEpoch || !this.detect || !this.elementsAvailable) return;
    this.localSnap(req.point);
    const c = this.capture;
    let answer: ElementAnswer | null = null;
    try {
      answer = await this.d.call<ElementAnswer | null>('ui_element_from_point', {
        captureId: req.captureId,
        mouseX: Math.round(c.originX + req.point.x * c.scaleRatio),
        mouseY: Math.round(c.originY + req.point.y * c.scaleRatio),
        originX: c.originX, originY: c.originY,
      });
    } catch (e) {
      if (isNotAvailable(e)) {
        // Window snapping alone from now on; said once for the page's life.
        this.elementsAvailable = false;
        this.d.log(`[UIA] 元素检测不可用，仅按窗口吸附: ${e instanceof Error ? e.message : String(e)}`, 'info');
      }
    }
    this.onAnswer(req, answer);
  }

  private currentPointer(req: ProbeRequest): Point {
    return this.pendingPointer?.p ?? this.lastPointer ?? this.queuedProbe?.point ?? req.point;
  }

  private onAnswer(req: ProbeRequest, a: ElementAnswer | null): void {
    if (req.epoch !== this.probeEpoch || req.captureId !== this.d.captureId() || !this.selecting || !this.detect) return;
    const cur = this.currentPointer(req);
    this.movedDuringProbe = Math.abs(cur.x - req.point.x) > 0.5 || Math.abs(cur.y - req.point.y) > 0.5;
    if (this.wheelHeld()) return;
    const resting = () => within(cur, req.point, NEAR_PROBE_PX) && !this.movedDuringProbe && !this.queuedProbe;
    if (!a) {
      this.localSnap(cur);
      if ((req.initial || req.retry) && !this.movedDuringProbe && !this.queuedProbe && this.elementsAvailable)
        this.scheduleRetry(req.point, req.retryNo + 1);
      return;
    }
    if (a.capture_id !== this.d.captureId()) return;
    const snap = this.capture.snapshot;
    const trimmed = trimChain(answerRects(a, this.capture.scaleRatio), cur, snap, this.d.viewport());
    if (a.retryable === true) {
      this.localSnap(cur);
    } else if (trimmed.length) {
      const old = this.snapChain[0], next = trimmed[0];
      const same = sameWindow(this.snapChain, trimmed);
      if (this.chainSource === 'uia' && old && !contains(cur, old) && same && !near(next, old) && encloses(next, old)) {
        this.deferSnap(cur, trimmed, last(trimmed)!, 'uia');
      } else if (old && contains(cur, old) && same && area(old) < area(next)) {
        this.dropDeferred();
      } else {
        this.dropDeferred();
        this.applyChain(trimmed, 'uia', false);
      }
    } else {
      this.localSnap(cur);
    }
    if (!resting()) return;
    if (a.retryable === true) this.scheduleRetry(req.point, req.retryNo + 1);
    else if (req.initial && !req.retry) this.queueProbe(req.point, { initial: false, retry: true, retryNo: 1 });
  }

  private scheduleRetry(point: Point, retryNo: number): void {
    if (retryNo > MAX_RETRIES) return;
    this.cancelRetry();
    const epoch = this.probeEpoch, id = this.d.captureId();
    this.retryTimer = this.d.setTimer(() => {
      this.retryTimer = null;
      if (epoch !== this.probeEpoch || id !== this.d.captureId() || !this.selecting || !this.detect || this.wheelHeld() ||
          this.queuedProbe)
        return;
      const p = this.lastPointer ?? point;
      if (within(p, point, NEAR_PROBE_PX)) this.queueProbe(p, { initial: false, retry: true, retryNo });
    }, RETRY_MS);
  }

  // ---- pointer -------------------------------------------------------------------------

  private flushPointer(): void {
    const pending = this.pendingPointer;
    if (this.pointerFrame !== null) this.d.cancelFrame(this.pointerFrame);
    this.pointerFrame = null;
    this.pendingPointer = null;
    if (pending) this.pointerMoved(pending.p, pending.flags);
  }

  // Once per animation frame at most.
  queuePointer(p: Point, flags: MoveFlags = {}): void {
    this.pendingPointer = { p, flags };
    if (this.pointerFrame !== null) return;
    this.pointerFrame = this.d.frame(() => {
      this.pointerFrame = null;
      const pending = this.pendingPointer;
      this.pendingPointer = null;
      if (pending) this.pointerMoved(pending.p, pending.flags);
    });
  }

  pointerMoved(p: Point, flags: MoveFlags = {}): void {
    const s = this.store;
    this.lastPointer = p;
    if (s.tab !== 'rec' && s.tab !== 'gif') this.d.updateLoupe(p);
    const m = monitorAt(p, s.monitors);
    if (m && (!s.activeMonitor || !sameBox(m, s.activeMonitor))) s.activeMonitor = { ...m };
    this.d.drawing.setCursor('crosshair');
    if (!this.dragging) {
      if (s.recPhase === 'armed') return;
      this.localSnap(p);
      this.probeOnMove(p, flags);
      this.d.repaint(p);
      return;
    }
    this.followDrag(p);
  }

  private followDrag(p: Point): void {
    this.shownRect = null;
    const r = dragRect(this.dragAnchor!, p);
    this.selection = r;
    const t0 = this.d.now();
    this.draw(r);
    this.dragProbe?.redrawn(this.d.now() - t0);
  }

  press(p: Point): void {
    if (this.store.phase !== 'select') return;
    this.flushPointer();
    this.motion.stop();
    this.newProbeEpoch();
    this.dragging = true;
    this.dragMoved = false;
    this.dragAnchor = p;
    this.dragProbe = new DragProbe(this.d.now);
  }

  move(p: Point, e?: { timeStamp: number }): void {
    if (this.store.phase !== 'select' || this.d.presenting()) return;
    if (this.d.now() < this.d.pointerPausedUntil()) return;
    if (this.dragging) {
      // A pointer grab taken while the button is down replays the pointer where it stands:
      // that is no drag yet.
      const a = this.dragAnchor!;
      if (!this.dragMoved && p.x === a.x && p.y === a.y) return;
      this.dragProbe?.event(e?.timeStamp);
      this.dragMoved = true;
      // The loupe and the active monitor follow the pointer while dragging too.
      this.pointerMoved(p);
      return;
    }
    this.queuePointer(p);
  }

  release(p: Point | null): void {
    if (!this.dragging) return;
    // Moves are set aside while the capture is still being presented and just after a keyboard
    // step, which on a busy machine can be the whole of a quick drag: a button let go away from
    // where it went down is a drag all the same, never a click on what lies under the pointer.
    const a = this.dragAnchor;
    if (!this.dragMoved && p && a && (p.x !== a.x || p.y !== a.y)) {
      this.dragMoved = true;
      this.lastPointer = p;
      this.followDrag(p);
    }
    this.dragging = false;
    const line = this.dragProbe?.line('initial');
    this.dragProbe = null;
    if (line) this.d.log(line);
    if (this.dragMoved) {
      const sel = this.selection;
      if (!sel || !dragAccepted(sel)) return this.dropDragged();
      this.d.hideLoupe();
      return this.d.handOver(sel);
    }
    const at = p ?? this.lastPointer;
    const target = at ? clickTarget(at, this.targetState()) : null;
    if (!target) return;
    this.motion.stop();
    this.selection = { ...target };
    this.shownRect = null;
    this.draw(target);
    this.d.hideLoupe();
    this.d.handOver(this.selection);
  }

  // Escape's question during a drag: its dialog takes the button's release, which the stage
  // then never sees, and the rubber band would follow the bare pointer after Cancel. The drag
  // ends as one too small to keep.
  abandonDrag(): void {
    if (!this.dragging) return;
    this.dragging = false;
    this.dragProbe = null;
    if (this.dragMoved) this.dropDragged();
  }

  private dropDragged(): void {
    this.selection = null;
    this.d.drawing.clear(true);
    this.store.selRect = null;
    this.store.sizeHint.show = false;
    // The phase goes on: the highlight under the pointer comes back.
    this.motion.forget();
    this.applyLevel(true);
  }

  // One wheel step through the levels; answers whether the phase took the event.
  wheel(deltaY: number): boolean {
    // While the button is down the release decides the region: a level shown meanwhile would
    // not be what is handed over.
    if (!this.selecting || this.dragging) return false;
    this.flushPointer();
    if (this.deferred) this.fireDeferred();
    const levels = snapLevels(this.snapChain, this.store.activeMonitor, this.d.viewport());
    if (!levels.length) return false;
    this.wheelHoldUntil = this.d.now() + WHEEL_HOLD_MS;
    this.wheelHoldPoint = this.lastPointer;
    this.newProbeEpoch();
    const outwards = deltaY < 0;
    this.snapLevel = clampLevel(this.snapLevel + (outwards ? 1 : -1), levels.length);
    const sizes = levels.map((r) => `${Math.round(r.w)}x${Math.round(r.h)}`).join(',');
    this.d.log(`[WHEEL] dir=${outwards ? 'up扩大' : 'down缩小'} level=${this.snapLevel}/${levels.length - 1} ` +
      `元素层=${this.snapChain.length} 全链=${levels.length} sizes=${sizes}`);
    this.applyLevel(false);
    return true;
  }

  // ---- keys ------------------------------------------------------------------------------

  // Tab: element detection on or off, stored for the next captures too.
  toggleDetection(): void {
    const s = this.store;
    s.uiaElement = !s.uiaElement;
    this.d.call('set_detect_ui_element', { enabled: s.uiaElement }).catch(() => undefined);
    this.newProbeEpoch();
    this.snapChain = [];
    this.chainSource = 'none';
    this.snapLevel = 0;
    this.queuedProbe = null;
    this.lastProbePoint = null;
    this.wheelHoldUntil = 0;
    const p = this.d.stagePointer() ?? this.lastPointer;
    if (p) {
      this.localSnap(p, true);
      this.probeOnMove(p);
    }
    this.d.repaint(p);
  }

  clickTarget(p: Point): Rect | null {
    return clickTarget(p, this.targetState());
  }

  quickTarget(): Rect | null {
    return quickTarget(this.selection, this.d.stagePointer() ?? this.lastPointer, this.targetState(), this.store.phase === 'select');
  }
}

const sameBox = (a: { left: number; top: number; width: number; height: number }, b: typeof a) =>
  a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height;
