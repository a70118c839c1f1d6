import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { SharedFrame } from '../present/shared-frames';
import { FakeCanvas, FakeGl } from './fake-gl';
import { GpuRenderers, TEXTURE_IDLE_MS } from './gpu-renderer';

const frame = (width: number, height: number, over: Partial<SharedFrame> = {}): SharedFrame => ({
  captureId: 1, width, height, stride: width * 4, byteLength: width * height * 4, format: 'rgba8-top-down',
  buffer: new ArrayBuffer(width * height * 4), receivedAt: 0, released: false, bytes: null, ...over,
});

function setup(opts: { webgl?: boolean; maxTexture?: number } = {}) {
  let idle = 0;
  const canvases: FakeCanvas[] = [];
  const logs: string[] = [];
  const gls: FakeGl[] = [];
  const renderers = new GpuRenderers({
    createCanvas: () => {
      const gl = opts.webgl === false ? null : new FakeGl();
      if (gl && opts.maxTexture) gl.maxTexture = opts.maxTexture;
      if (gl) gls.push(gl);
      const c = new FakeCanvas(gl);
      canvases.push(c);
      return c as unknown as HTMLCanvasElement;
    },
    now: () => Date.now(),
    log: (m) => logs.push(m),
    viewport: () => ({ width: 400, height: 300 }),
    dpr: () => 2,
    mounted: () => true,
    idle: () => { idle++; },
    microtask: (fn) => fn(),
  });
  const released: SharedFrame[] = [];
  const render = (f: SharedFrame) => renderers.renderSharedFrame(f, { width: f.width, height: f.height }, (x) => released.push(x));
  return { renderers, canvases, logs, gls, released, render, idleCalls: () => idle };
}

describe('GPU renderer', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('a capture after the warm-up uses the prewarmed renderer and texture, the next reuses both', () => {
    const s = setup();
    expect(s.renderers.prewarmRenderer().success).toBe(true);
    expect(s.logs[0]).toMatch(/^\[WebGL预热\] generation=1 renderer=created total=\d+\.\dms .* bytes=1920000 size=800x600 max_texture=4096$/);
    const first = s.render(frame(800, 600));
    expect([first.rendererMode, first.textureMode]).toEqual(['prewarmed', 'prewarmed']);
    expect(first.canvas).toBe(s.canvases[0]);
    const second = s.render(frame(800, 600));
    expect([second.rendererMode, second.textureMode]).toEqual(['reused', 'reused']);
    expect(s.gls[0].storage).toEqual([[800, 600]]); // one allocation in all
    expect(s.gls[0].draws).toBe(3);
  });

  it('the end of a capture costs the renderer no drawing; the next capture draws on the same canvas', () => {
    const s = setup();
    s.renderers.pictureEnded(); // nothing shown yet: nothing to do
    expect(s.gls).toEqual([]);
    s.render(frame(800, 600));
    const draws = s.gls[0].draws;
    s.renderers.pictureEnded();
    // Any drawing would have the hidden canvas read back for the next frame of the page.
    expect([s.gls[0].shows, s.gls[0].draws]).toEqual(['picture', draws]);
    expect(s.render(frame(800, 600)).canvas).toBe(s.canvases[0]);
    s.gls[0].lost = true;
    expect(() => s.renderers.pictureEnded()).not.toThrow();
  });

  it('the texture is given back after 30 s idle and allocated again by the next capture', () => {
    const s = setup();
    s.render(frame(800, 600));
    vi.advanceTimersByTime(TEXTURE_IDLE_MS - 1);
    expect([s.gls[0].liveTextures.size, s.idleCalls()]).toEqual([1, 0]);
    vi.advanceTimersByTime(1);
    expect([s.gls[0].liveTextures.size, s.idleCalls()]).toEqual([0, 1]);
    expect(s.logs).toContain('[WebGL缓存] generation=1 30000ms 空闲，释放输入纹理 bytes=1920000');
    const next = s.render(frame(800, 600));
    expect([next.rendererMode, next.textureMode]).toEqual(['reused', 'allocated-after-idle']);
    const other = s.render(frame(640, 480));
    expect(other.textureMode).toBe('reallocated');
  });

  it('after 30 s idle the canvas gives back its size once its capture has ended, never under a shown picture', () => {
    const s = setup();
    const size = () => [s.canvases[0].width, s.canvases[0].height];
    s.render(frame(800, 600));
    s.renderers.pictureEnded();
    vi.advanceTimersByTime(TEXTURE_IDLE_MS);
    expect(size()).toEqual([1, 1]);
    expect(s.render(frame(800, 600)).canvas).toBe(s.canvases[0]);
    expect(size()).toEqual([800, 600]);
    vi.advanceTimersByTime(TEXTURE_IDLE_MS); // still shown: the picture stays whole
    expect(size()).toEqual([800, 600]);
    expect(s.gls[0].shows).toBe('picture');
    s.renderers.pictureEnded();
    expect(size()).toEqual([1, 1]);
    const next = s.render(frame(800, 600));
    expect([next.rendererMode, next.textureMode, size()]).toEqual(['reused', 'allocated-after-idle', [800, 600]]);
  });

  it('a renderer that only warmed up also gives back its canvas size', () => {
    const s = setup();
    s.renderers.prewarmRenderer();
    vi.advanceTimersByTime(TEXTURE_IDLE_MS);
    expect([s.canvases[0].width, s.canvases[0].height]).toEqual([1, 1]);
  });

  it('a capture beyond the largest texture fails, is released, and the next starts cold', () => {
    const s = setup({ maxTexture: 1000 });
    s.renderers.prewarmRenderer();
    const big = frame(1200, 10);
    expect(() => s.render(big)).toThrow('WebGL纹理上限不足(1000)');
    expect(s.released).toEqual([big]);
    expect(s.gls[0].lostByExtension).toBe(true);
    expect(s.render(frame(100, 10)).rendererMode).toBe('cold-created');
  });

  it('a frame that does not match the capture size is refused', () => {
    const s = setup();
    const f = frame(100, 10);
    expect(() => s.renderers.renderSharedFrame(f, { width: 100, height: 11 }, (x) => s.released.push(x)))
      .toThrow('SharedBuffer 与截图物理尺寸不一致');
    expect(s.released).toEqual([f]);
  });

  it('after a lost context the next capture recreates the renderer; a restored one prewarms anew', () => {
    const s = setup();
    s.render(frame(100, 10));
    s.gls[0].lost = true;
    s.canvases[0].fire('webglcontextlost');
    expect(s.logs.at(-1)).toBe('[WebGL缓存] generation=1 context lost；渲染中的截图将回退 BMP，下一次截图会重建');
    const again = s.render(frame(100, 10));
    expect(again.rendererMode).toBe('recreated');
    expect(again.canvas).toBe(s.canvases[1]);

    s.canvases[1].fire('webglcontextrestored');
    expect(s.logs).toContain('[WebGL缓存] generation=2 context restored，废弃旧资源并重新预热');
    expect(s.logs.at(-1)).toMatch(/^\[WebGL预热\] generation=3 renderer=created/);
  });

  it('without WebGL2 the warm-up reports its failure and every capture throws for the tiles', () => {
    const s = setup({ webgl: false });
    expect(s.renderers.prewarmRenderer()).toEqual({ success: false, totalMs: 0, dataUploadMs: 0, gpuWarmupMs: 0, warmBytes: 0 });
    expect(s.logs).toEqual(['[WebGL预热] 失败，截图时将重试并保留 BMP 回退: WebGL2 不可用']);
    expect(() => s.render(frame(10, 10))).toThrow('WebGL2 不可用');
  });

  it('an upload error is reported with its code', () => {
    const s = setup();
    s.render(frame(10, 10));
    s.gls[0].texSubImage2D = () => { s.gls[0].pendingError = 1282; };
    expect(() => s.render(frame(10, 10))).toThrow('WebGL纹理上传失败(1282)');
    expect(s.renderers.cached).toBeNull();
  });
});
