import { describe, expect, it, vi } from 'vitest';
import { Presenter, type PresentDeps, type Surface } from './present';
import type { FrontendCaptureTiming } from './timing';

const tiles = [
  { index: 0, y: 0, width: 8, height: 2 },
  { index: 1, y: 2, width: 8, height: 2 },
];
const payload = (id: number, extra: Record<string, unknown> = {}) => ({
  capture_id: id, width: 8, height: 4, tiles, shared_buffer_expected: true, origin_x: 0, origin_y: 0,
  windows: [{ x: 2, y: 0, w: 4, h: 4 }], native_children_by_window: [[]], active_monitor: null,
  cursor_x: 3, cursor_y: 1, geometry_changed: false, preset_rect: null, copy_only: false, frozen_desktop: false, ...extra,
});
const desc = (id: number) =>
  JSON.stringify({ byteLength: 128, captureId: id, format: 'bgra8-top-down', height: 4, stride: 32, width: 8 });

function setup(opts: { showFails?: boolean; onShow?: () => void } = {}) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const drawn: string[] = [];
  const logs: string[] = [];
  const tips: string[] = [];
  let visible = false;
  const surface: Surface = {
    reset: () => drawn.push('reset'),
    showPixels: (f) => void drawn.push(`pixels:${f.captureId}`),
    showTiles: (t) => drawn.push(`tiles:${t.length}`),
    drawBackground: () => drawn.push('background'),
    firstSelection: (p, w) => drawn.push(`select:${p?.x},${p?.y}:${w.length}`),
    applyPreset: (r) => drawn.push(`preset:${r.w}x${r.h}`),
    clear: () => drawn.push('clear'),
  };
  let clock = 0;
  const deps: PresentDeps = {
    call: (async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      clock += 5;
      if (cmd === 'show_annotator') {
        opts.onShow?.();
        if (opts.showFails) throw new Error('等待标注窗口显示任务超时: timed out waiting on channel');
        return { tarnTotalMs: 3, windowLookupMs: 0.1, mainThreadDispatchMs: 0.2, mainThreadQueueMs: 0.3,
                 windowShowMs: 1, activationMs: 1, mainThreadTotalMs: 2.5, resultWaitMs: 2.6, cleanupMs: Number.NaN };
      }
      return null;
    }) as PresentDeps['call'],
    log: (m) => logs.push(m),
    now: () => (clock += 1),
    nextFrame: () => Promise.resolve(),
    loadImage: async (url) => {
      const index = Number(new URL(url.replace('screenshot:', 'http:')).searchParams.get('index'));
      return { naturalWidth: 8, naturalHeight: tiles[index].height } as HTMLImageElement;
    },
    schemeBase: 'screenshot://localhost',
    viewport: () => ({ width: 4, height: 2 }),
    dpr: () => 2,
    setDocumentVisible: (v) => void (visible = v),
    surface,
    setTip: (k) => tips.push(k),
  };
  const p = new Presenter(deps);
  const report = () => calls.find((c) => c.cmd === 'capture_presented')?.args.timing as FrontendCaptureTiming | undefined;
  return { p, deps, calls, drawn, logs, tips, report, visible: () => visible };
}

describe('Presenter', () => {
  it('draws a shared frame, shows the window and reports the capture', async () => {
    const s = setup();
    s.p.onSharedBuffer(new ArrayBuffer(128), desc(1));
    await s.p.onScreenshotReady(payload(1));
    expect(s.drawn).toEqual(['reset', 'pixels:1', 'background', 'select:1.5,0.5:1']);
    expect(s.calls.map((c) => c.cmd)).toEqual(['show_annotator', 'capture_presented']);
    expect(s.calls[0].args).toEqual({ captureId: 1 });
    const t = s.report()!;
    expect(t.transport).toBe('shared-buffer');
    expect(t.sharedBytes).toBe(128);
    expect(t.tileCount).toBe(0);
    expect(t.tileLoadsMs).toEqual([]);
    expect(t.fallbackReason).toBe('');
    expect(t.showTarnMs).toBe(3);
    expect(t.showCleanupMs).toBe(0);
    expect(t.showBridgeMs).toBe(Math.max(0, t.showMs - 3));
    expect(t.presentTimeoutCount).toBe(0);
    expect([t.viewportWidth, t.viewportHeight, t.dpr]).toEqual([4, 2, 2]);
    expect(Object.keys(t)).toHaveLength(41);
    expect(s.p.presenting).toBe(false);
    expect(s.visible()).toBe(true);
  });

  it('asks for the window after two frames of the picture and paints on until it is in view', async () => {
    const s = setup();
    const seq: string[] = [];
    let inView: (() => void) | null = null;
    s.deps.surface.firstSelection = () => void seq.push('picture');
    s.deps.surface.nudge = () => void seq.push('nudge');
    s.deps.nextFrame = () => new Promise((resolve) => setTimeout(() => {
      seq.push('frame');
      resolve();
    }, 1));
    s.deps.call = (async (cmd: string) => {
      seq.push(cmd);
      if (cmd === 'show_annotator') await new Promise<void>((resolve) => (inView = resolve));
      return {};
    }) as PresentDeps['call'];
    const done = s.p.onScreenshotReady(payload(1, { shared_buffer_expected: false }));
    await vi.waitFor(() => expect(seq.filter((e) => e === 'nudge').length).toBeGreaterThan(4));
    const shown = seq.indexOf('show_annotator');
    expect(seq.slice(seq.indexOf('picture'), shown)).toEqual(['picture', 'nudge', 'frame', 'nudge', 'frame']);
    expect(seq.slice(shown)).toContain('frame');
    expect(seq).not.toContain('capture_presented');
    inView!();
    await done;
    expect(seq.at(-1)).toBe('capture_presented');
    const nudges = seq.filter((e) => e === 'nudge').length;
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(seq.filter((e) => e === 'nudge').length).toBe(nudges);
  });

  it('asks for the window at once beneath a frozen desktop, and reports after two frames of it', async () => {
    const s = setup();
    const seq: string[] = [];
    s.deps.surface.firstSelection = () => void seq.push('picture');
    s.deps.nextFrame = () => new Promise((resolve) => setTimeout(() => {
      seq.push('frame');
      resolve();
    }, 1));
    s.deps.call = (async (cmd: string) => void seq.push(cmd)) as PresentDeps['call'];
    s.p.onSharedBuffer(new ArrayBuffer(128), desc(1));
    await s.p.onScreenshotReady(payload(1, { frozen_desktop: true }));
    const shown = seq.indexOf('show_annotator');
    expect(seq.slice(seq.indexOf('picture'), shown)).toEqual(['picture']);
    expect(seq.at(-1)).toBe('capture_presented');
    expect(seq.slice(shown + 1, -1).every((e) => e === 'frame')).toBe(true);
    expect(seq.slice(shown + 1, -1).length).toBeGreaterThanOrEqual(2);
  });

  it('keeps two frames of the strips before the show even beneath a frozen desktop', async () => {
    const s = setup();
    const seq: string[] = [];
    s.deps.surface.firstSelection = () => void seq.push('picture');
    s.deps.nextFrame = () => Promise.resolve(void seq.push('frame'));
    s.deps.call = (async (cmd: string) => void seq.push(cmd)) as PresentDeps['call'];
    await s.p.onScreenshotReady(payload(2, { shared_buffer_expected: false, frozen_desktop: true }));
    expect(seq.slice(seq.indexOf('picture'), seq.indexOf('show_annotator'))).toEqual(['picture', 'frame', 'frame']);
  });

  it('loads the strips when no shared buffer is expected', async () => {
    const s = setup();
    await s.p.onScreenshotReady(payload(2, { shared_buffer_expected: false }));
    expect(s.drawn).toContain('tiles:2');
    const t = s.report()!;
    expect(t.transport).toBe('bmp-fallback');
    expect(t.fallbackReason).toBe('backend-disabled');
    expect(t.tileCount).toBe(2);
    expect(t.tileLoadsMs).toHaveLength(2);
    expect(t.sharedRendererMode).toBe('-');
  });

  it('falls back to the strips when the native side gives up on the buffer', async () => {
    const s = setup();
    s.p.onSharedUnavailable(3);
    await s.p.onScreenshotReady(payload(3));
    expect(s.report()!.fallbackReason).toBe('native-post-failed');
  });

  it('ignores an announcement that is not newer', async () => {
    const s = setup();
    await s.p.onScreenshotReady(payload(4, { shared_buffer_expected: false }));
    const n = s.calls.length;
    await s.p.onScreenshotReady(payload(4));
    await s.p.onScreenshotReady(payload(3));
    expect(s.calls.length).toBe(n);
  });

  it('starts with the preset selection of a custom shot', async () => {
    const s = setup();
    await s.p.onScreenshotReady(payload(5, { shared_buffer_expected: false, preset_rect: { x: 0, y: 0, w: 4, h: 2 } }));
    expect(s.drawn).toContain('preset:2x1');
  });

  it('ends a capture that cannot be shown: hides the window and the page', async () => {
    const s = setup({ showFails: true });
    await s.p.onScreenshotReady(payload(6, { shared_buffer_expected: false }));
    expect(s.calls.map((c) => c.cmd)).toEqual(['show_annotator', 'hide_annotator']);
    expect(s.calls[1].args).toEqual({ captureId: 6 });
    expect(s.logs[0]).toMatch(/^\[截图前端\] capture_id=6 处理 screenshot-ready 失败: /);
    expect(s.tips).toEqual(['tips.loadFail']);
    expect(s.visible()).toBe(false);
  });

  it('fails the capture on a tile layout with a gap even with a shared buffer', async () => {
    const s = setup();
    s.p.onSharedBuffer(new ArrayBuffer(128), desc(7));
    await s.p.onScreenshotReady(payload(7, { tiles: [{ index: 0, y: 1, width: 8, height: 4 }] }));
    expect(s.logs[0]).toContain('截图分块布局异常');
    expect(s.calls.map((c) => c.cmd)).toEqual(['hide_annotator']);
  });

  it('lets a newer capture win: the older one sends no report', async () => {
    let s: ReturnType<typeof setup>;
    let newer: Promise<void> | undefined;
    s = setup({ onShow: () => { if (!newer) newer = s.p.onScreenshotReady(payload(9, { shared_buffer_expected: false })); } });
    await s.p.onScreenshotReady(payload(8, { shared_buffer_expected: false }));
    await newer;
    const reports = s.calls.filter((c) => c.cmd === 'capture_presented').map((c) => c.args.captureId);
    expect(reports).toEqual([9]);
  });
});
