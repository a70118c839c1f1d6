// The overlay page's road from "screenshot-ready" to a frozen desktop on the screen: accept
// only a newer capture, take its pixels from the shared buffer (waiting a little) or from
// the BMP strips, draw them with the first selection, let that picture reach the screen's side,
// ask the native side to show the window, wait two painted frames and report the capture
// presented with its timings.
import type { CommandCall } from '../../shared/command';
import { SharedFrames, type SharedFrame, type WaitResult } from './shared-frames';
import { checkTileLayout, loadTile, type CaptureTile, type ImageLoader, type LoadedTile } from './tiles';
import { copyShowTiming, newTiming, renderFailureReason, type FrontendCaptureTiming } from './timing';

export interface Rect { x: number; y: number; w: number; h: number }
export interface Point { x: number; y: number }

// What the page's drawing side offers the road (CSS pixels unless named physical).
export interface Surface {
  // A capture was accepted: its payload and the physical pixels per CSS pixel.
  prepare?(payload: Record<string, unknown>, scaleRatio: number): void;
  reset(): void;
  // May answer the renderer's figures for the report.
  showPixels(frame: SharedFrame): Partial<FrontendCaptureTiming> | void;
  showTiles(tiles: LoadedTile[], width: number, height: number): void;
  drawBackground(): void;
  // The first selection: the window under the point, or everything shaded.
  firstSelection(point: Point | null, windows: Rect[]): void;
  applyPreset(rect: Rect): void;
  clear(): void;
  // The capture is on the screen and reported: the selection follows the pointer from now on.
  presented?(): void;
  // Changes the page imperceptibly, so that it paints a new frame with what it shows.
  nudge?(): void;
}

export interface PresentDeps {
  call: CommandCall;
  log: (msg: string) => void;
  now: () => number;
  nextFrame: () => Promise<void>;
  loadImage: ImageLoader;
  schemeBase: string;
  viewport: () => { width: number; height: number };
  dpr: () => number;
  setDocumentVisible: (visible: boolean) => void;
  surface: Surface;
  setTip?: (messageKey: string) => void;
}

export const FRAME_WAIT_MS = 250;
// How long each of the two frames that carry a new picture may take before the window is asked
// for: a slow machine takes seconds for its first large picture.
export const PICTURE_FRAME_WAIT_MS = 3000;
// While the window waits for the page's next frame to come into view, the page paints one at
// least this often.
export const NUDGE_EVERY_MS = 50;

const rectOver = (r: unknown, scale: number): Rect | null => {
  const o = r as Record<string, unknown> | null;
  if (!o || typeof o.x !== 'number' || typeof o.y !== 'number' || typeof o.w !== 'number' || typeof o.h !== 'number')
    return null;
  return { x: o.x / scale, y: o.y / scale, w: o.w / scale, h: o.h / scale };
};

export class Presenter {
  captureId = 0;
  presenting = false;
  prePresentMouseMoves = 0;
  lastPointer: Point | null = null;
  scaleRatio = 1;
  readonly frames: SharedFrames;

  constructor(private readonly d: PresentDeps, apiAvailable: () => boolean = () => true) {
    this.frames = new SharedFrames({ now: d.now }, apiAvailable, d.log);
  }

  onSharedBuffer(buffer: ArrayBuffer, description: unknown): void {
    this.frames.received(buffer, description, this.captureId);
  }

  onSharedUnavailable(payload: unknown): void {
    if (typeof payload === 'number' && Number.isSafeInteger(payload) && payload > 0)
      this.frames.markFailed(payload, 'native-post-failed');
  }

  pointerMoved(p: Point): void {
    if (this.presenting) this.prePresentMouseMoves++;
    else this.lastPointer = p;
  }

  async onScreenshotReady(payload: Record<string, unknown>): Promise<void> {
    const arrival = this.d.now();
    const id = typeof payload?.capture_id === 'number' ? payload.capture_id : 0;
    if (!Number.isSafeInteger(id) || id <= this.captureId) return;
    try {
      await this.accept(payload, id, arrival);
    } catch (e) {
      await this.failed(id, e);
    }
  }

  private async accept(p: Record<string, unknown>, id: number, arrival: number): Promise<void> {
    this.captureId = id;
    this.frames.releaseView();
    this.d.setDocumentVisible(true);
    this.presenting = true;
    this.prePresentMouseMoves = 0;
    this.frames.supersedeOlder(id);
    let wait: Promise<WaitResult>;
    if (p.shared_buffer_expected === false) {
      this.frames.markFailed(id, 'backend-disabled');
      wait = Promise.resolve({ frame: null, reason: 'backend-disabled', waitMs: 0 });
    } else {
      wait = this.frames.wait(id);
    }
    const t = newTiming(this.d.dpr());
    const width = p.width, height = p.height;
    const resizeStart = this.d.now();
    if (p.geometry_changed) await this.viewportSettled();
    t.resizeMs = this.d.now() - resizeStart;
    if (this.captureId !== id) return;
    const vp = this.d.viewport();
    this.scaleRatio = typeof width === 'number' && vp.width > 0 ? width / vp.width : 1;
    const s = this.scaleRatio;
    const windows = (Array.isArray(p.windows) ? p.windows : []).map((r) => rectOver(r, s)).filter((r): r is Rect => !!r);
    let preset = rectOver(p.preset_rect, s);
    if (preset && !(Number.isFinite(preset.w) && Number.isFinite(preset.h) && preset.w >= 1 && preset.h >= 1)) preset = null;
    if (typeof p.cursor_x === 'number' && typeof p.cursor_y === 'number')
      this.lastPointer = { x: p.cursor_x / s, y: p.cursor_y / s };
    this.d.surface.prepare?.(p, s);
    await this.present(p.tiles, width, height, id, t, arrival, wait, preset, windows, p.frozen_desktop === true);
  }

  private async present(tilesIn: unknown, width: unknown, height: unknown, id: number, t: FrontendCaptureTiming,
                        arrival: number, wait: Promise<WaitResult>, preset: Rect | null, windows: Rect[],
                        frozenAbove: boolean) {
    const tiles: CaptureTile[] = checkTileLayout(tilesIn, width, height);
    const w = width as number, h = height as number;
    const pictureStart = this.d.now();
    this.d.surface.reset();
    t.stageMs = this.d.now() - pictureStart;
    const shared = await wait;
    t.sharedWaitMs = shared.waitMs;
    if (this.captureId !== id) return this.frames.releaseFrame(shared.frame);
    let drawn = false;
    if (shared.frame) {
      try {
        const composeStart = this.d.now();
        const rendered = this.d.surface.showPixels(shared.frame);
        this.frames.adopt(shared.frame);
        t.sharedRenderMs = t.composeMs = this.d.now() - composeStart;
        t.sharedRendererMode = 'canvas-2d';
        t.sharedTextureMode = 'image-data';
        if (rendered) Object.assign(t, rendered);
        t.sharedBytes = shared.frame.byteLength;
        t.transport = 'shared-buffer';
        this.frames.failed.delete(id);
        drawn = true;
      } catch (e) {
        this.frames.releaseFrame(shared.frame);
        t.fallbackReason = renderFailureReason(e);
        this.frames.markFailed(id, t.fallbackReason);
        this.d.log(`[SharedBuffer] capture_id=${id} WebGL主路径失败，回退BMP: ${e instanceof Error ? e.message : e}`);
      }
    }
    if (!drawn) {
      t.transport = 'bmp-fallback';
      if (!t.fallbackReason) t.fallbackReason = shared.reason || 'sharedbuffer-unavailable';
      const stamp = Date.now();
      const loaded = await Promise.all(
        tiles.map((tile) => loadTile(this.d.loadImage, this.d.schemeBase, tile, id, stamp, this.d.now)));
      t.tileLoadsMs = loaded.map((l) => l.loadMs);
      t.slowestTileMs = Math.max(0, ...t.tileLoadsMs);
      t.tileCount = loaded.length;
      if (this.captureId !== id) return;
      const composeStart = this.d.now();
      this.d.surface.showTiles(loaded, w, h);
      t.composeMs = this.d.now() - composeStart;
    }
    t.imageMs = this.d.now() - pictureStart;
    const bgStart = this.d.now();
    this.d.surface.drawBackground();
    t.backgroundMs = this.d.now() - bgStart;
    const selStart = this.d.now();
    if (preset) this.d.surface.applyPreset(preset);
    else this.d.surface.firstSelection(this.lastPointer, windows);
    t.initialSelectionMs = this.d.now() - selStart;

    // The window comes into view with a frame the page paints after it was asked to: every
    // frame still on its way must already hold the picture, or the window would show the old
    // one (the white page of a fresh start). Beneath a frozen desktop it is not seen before
    // its capture is reported presented, two frames after the show, which is enough for
    // pixels drawn at once; strips decode on their own time and keep the frames first.
    for (let i = 0; i < 2 && !(frozenAbove && drawn); i++) {
      this.d.surface.nudge?.();
      await this.frameOrTimeout(PICTURE_FRAME_WAIT_MS);
    }
    if (this.captureId !== id) return;

    const showStart = this.d.now();
    const answer = await this.whilePainting(this.d.call('show_annotator', { captureId: id }));
    copyShowTiming(t, answer, this.d.now() - showStart);
    if (this.captureId !== id) return;

    this.d.surface.nudge?.();
    const waitStart = this.d.now();
    const f1 = await this.frameOrTimeout();
    const f2 = await this.frameOrTimeout();
    t.presentWaitMs = this.d.now() - waitStart;
    t.presentFrame1Ms = f1.waitMs;
    t.presentFrame2Ms = f2.waitMs;
    t.presentTimeoutCount = Number(f1.timedOut) + Number(f2.timedOut);
    t.prePresentMouseMoves = this.prePresentMouseMoves;
    t.frontendTotalMs = this.d.now() - arrival;
    const vp = this.d.viewport();
    t.viewportWidth = Math.round(vp.width);
    t.viewportHeight = Math.round(vp.height);
    t.dpr = this.d.dpr();
    // One more frame: beneath a frozen desktop the window comes out once it has it.
    this.d.surface.nudge?.();
    await this.d.call('capture_presented', { captureId: id, timing: t }).catch(() => {});
    if (this.captureId !== id) return;
    this.presenting = false;
    this.d.surface.presented?.();
  }

  // Paints new frames until `pending` settles: the native side answers "show_annotator" once the
  // window is in view, which it does on a frame of the page.
  private async whilePainting<T>(pending: Promise<T>): Promise<T> {
    let done = false;
    const settled = pending.finally(() => void (done = true));
    void (async () => {
      while (!done) {
        this.d.surface.nudge?.();
        await this.frameOrTimeout(NUDGE_EVERY_MS);
      }
    })();
    return settled;
  }

  private async frameOrTimeout(limitMs = FRAME_WAIT_MS): Promise<{ waitMs: number; timedOut: boolean }> {
    const start = this.d.now();
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timedOut = await Promise.race([
      this.d.nextFrame().then(() => false),
      new Promise<boolean>((resolve) => (timer = setTimeout(() => resolve(true), limitMs))),
    ]);
    clearTimeout(timer);
    return { waitMs: this.d.now() - start, timedOut };
  }

  // Same viewport size in three frames running, at most 61 frames.
  private async viewportSettled(): Promise<void> {
    let last = '', same = 0;
    for (let i = 0; i < 61 && same < 3; i++) {
      await this.d.nextFrame();
      const vp = this.d.viewport();
      const key = `${vp.width}x${vp.height}`;
      same = key === last ? same + 1 : 1;
      last = key;
    }
  }

  private async failed(id: number, e: unknown): Promise<void> {
    const text = e instanceof Error ? (e.stack ?? e.message) : String(e ?? 'unknown error');
    this.d.log(`[截图前端] capture_id=${id || 'unknown'} 处理 screenshot-ready 失败: ${text.slice(0, 4000)}`);
    if (id !== this.captureId) return;
    this.frames.releaseView();
    this.presenting = false;
    this.d.setTip?.('tips.loadFail');
    try {
      await this.d.call('hide_annotator', { captureId: id });
    } catch (err) {
      this.d.log(`[截图前端] capture_id=${id} 异常清理失败: ${err instanceof Error ? err.message : err}`);
    }
    this.d.setDocumentVisible(false);
  }

  // The end of a capture: hide the window, then clear the surface for the next one.
  async finish(): Promise<void> {
    const id = this.captureId;
    await this.d.call('hide_annotator', { captureId: id });
    this.frames.releaseView();
    this.d.surface.clear();
  }
}
