// The overlay's GPU renderer for shared-buffer captures: one WebGL2 canvas per page, made
// ahead of the first capture by the warm-up and reused for every capture. The capture's
// bytes go up as one texture and come back as one draw; the texture is given back after
// 30 s without use, with the canvas's desktop-sized drawing buffers once no picture is shown
// on it, and a lost context is replaced by the next capture.
import type { SharedFrame } from '../present/shared-frames';

export const TEXTURE_IDLE_MS = 30000;

export type RendererPurpose = 'prewarm' | 'capture' | 'context-recovery';
export type RendererMode = 'recreated' | 'cold-created' | 'reused' | 'prewarmed';
export type TextureMode = 'already-prewarmed' | 'reused' | 'prewarmed' | 'allocated-after-idle' | 'reallocated' | 'allocated';

export interface CreateMetrics { canvasMs: number; contextMs: number; programMs: number; bufferMs: number; textureObjectMs: number; totalMs: number }

export interface GpuRenderer {
  generation: number;
  createdFor: RendererPurpose;
  canvas: HTMLCanvasElement;
  gl: WebGL2RenderingContext | null;
  program: WebGLProgram | null;
  vertexBuffer: WebGLBuffer | null;
  texture: WebGLTexture | null;
  positionLocation: number;
  samplerLocation: WebGLUniformLocation | null;
  swapLocation: WebGLUniformLocation | null;
  maxTextureSize: number;
  canvasWidth: number;
  canvasHeight: number;
  textureWidth: number;
  textureHeight: number;
  textureReleasedAt: number;
  textureIdleTimer: ReturnType<typeof setTimeout> | null;
  renderCount: number;
  lastUsedAt: number;
  // Whether the canvas shows a capture's picture: it keeps its size until that capture ends.
  holdsPicture: boolean;
  lost: boolean;
  createMetrics: CreateMetrics;
  unlisten: () => void;
}

export interface RenderResult {
  canvas: HTMLCanvasElement;
  uploadMs: number; renderMs: number; setupMs: number; resizeMs: number; textureAllocMs: number;
  rendererMode: RendererMode; textureMode: TextureMode; totalMs: number; maxTextureSize: number;
}

export interface PrewarmResult { success: boolean; totalMs: number; dataUploadMs: number; gpuWarmupMs: number; warmBytes: number }

export interface RendererDeps {
  createCanvas(): HTMLCanvasElement;
  now(): number;
  log(msg: string): void;
  viewport(): { width: number; height: number };
  dpr(): number;
  // Whether the page's engine is mounted: prewarms run only then.
  mounted(): boolean;
  // Told when the renderer has given back its texture for idleness.
  idle?(): void;
  setTimer?(fn: () => void, ms: number): ReturnType<typeof setTimeout>;
  clearTimer?(t: ReturnType<typeof setTimeout>): void;
  microtask?(fn: () => void): void;
}

const VERTEX = `#version 300 es
in vec2 a_position;
out vec2 v_uv;
void main() {
  vec2 uv = a_position * 0.5 + 0.5;
  v_uv = vec2(uv.x, 1.0 - uv.y);
  gl_Position = vec4(a_position, 0.0, 1.0);
}`;

// Canvas-order bytes are drawn as they are; BGRA bytes (uploaded as if RGBA) get red and
// blue swapped back here. The fourth byte is never used: a capture is opaque. The texture
// coordinate needs full precision: where a driver keeps mediump as a 16-bit float, its steps
// in the right half (2^-11) are wider than a texel of a desktop over 2048 pixels wide, and
// columns of the capture would be doubled or dropped.
const FRAGMENT = `#version 300 es
precision highp float;
uniform sampler2D u_image;
uniform bool u_swap;
in vec2 v_uv;
out vec4 out_color;
void main() {
  vec4 c = texture(u_image, v_uv);
  out_color = vec4(u_swap ? c.bgr : c.rgb, 1.0);
}`;

const QUAD = new Float32Array([-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1]);

const ATTRIBUTES: WebGLContextAttributes = {
  alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false, preserveDrawingBuffer: true,
};

const one = (ms: number) => ms.toFixed(1);

function checkGl(gl: WebGL2RenderingContext, what: (code: number) => string): void {
  const code = gl.getError();
  if (code !== gl.NO_ERROR) throw new Error(what(code));
}

function setTextureParameters(gl: WebGL2RenderingContext): void {
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
}

function compile(gl: WebGL2RenderingContext, type: number, source: string): WebGLShader {
  const shader = gl.createShader(type);
  if (!shader) throw new Error('创建 WebGL shader 失败');
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
    const why = gl.getShaderInfoLog(shader) || '未知 shader 编译错误';
    gl.deleteShader(shader);
    throw new Error(why);
  }
  return shader;
}

function forceLoss(gl: WebGL2RenderingContext | null): void {
  try {
    gl?.getExtension('WEBGL_lose_context')?.loseContext();
  } catch {
    /* ignored */
  }
}

export class GpuRenderers {
  cached: GpuRenderer | null = null;
  private generations = 0;
  private prewarmScheduled = false;
  private readonly setTimer: (fn: () => void, ms: number) => ReturnType<typeof setTimeout>;
  private readonly clearTimer: (t: ReturnType<typeof setTimeout>) => void;
  private readonly microtask: (fn: () => void) => void;

  constructor(private readonly d: RendererDeps) {
    this.setTimer = d.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
    this.clearTimer = d.clearTimer ?? ((t) => clearTimeout(t));
    this.microtask = d.microtask ?? ((fn) => queueMicrotask(fn));
  }

  private create(purpose: RendererPurpose): GpuRenderer {
    const t0 = this.d.now();
    const canvas = this.d.createCanvas();
    canvas.width = 1;
    canvas.height = 1;
    const t1 = this.d.now();
    const gl = canvas.getContext('webgl2', ATTRIBUTES) as WebGL2RenderingContext | null;
    if (!gl) throw new Error('WebGL2 不可用');
    const t2 = this.d.now();
    let program: WebGLProgram | null = null, vertexBuffer: WebGLBuffer | null = null, texture: WebGLTexture | null = null;
    const shaders: WebGLShader[] = [];
    try {
      shaders.push(compile(gl, gl.VERTEX_SHADER, VERTEX), compile(gl, gl.FRAGMENT_SHADER, FRAGMENT));
      program = gl.createProgram();
      if (!program) throw new Error('创建 WebGL program 失败');
      for (const s of shaders) gl.attachShader(program, s);
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program) || '未知 program 链接错误');
      const positionLocation = gl.getAttribLocation(program, 'a_position');
      const samplerLocation = gl.getUniformLocation(program, 'u_image');
      if (positionLocation < 0 || !samplerLocation) throw new Error('WebGL shader 属性或 uniform 不存在');
      const swapLocation = gl.getUniformLocation(program, 'u_swap');
      const t3 = this.d.now();
      vertexBuffer = gl.createBuffer();
      if (!vertexBuffer) throw new Error('创建 WebGL 顶点缓冲失败');
      gl.bindBuffer(gl.ARRAY_BUFFER, vertexBuffer);
      gl.bufferData(gl.ARRAY_BUFFER, QUAD, gl.STATIC_DRAW);
      gl.enableVertexAttribArray(positionLocation);
      gl.vertexAttribPointer(positionLocation, 2, gl.FLOAT, false, 0, 0);
      const t4 = this.d.now();
      texture = gl.createTexture();
      if (!texture) throw new Error('创建 WebGL 纹理失败');
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      setTextureParameters(gl);
      gl.useProgram(program);
      gl.uniform1i(samplerLocation, 0);
      const t5 = this.d.now();
      const code = gl.getError();
      if (code !== gl.NO_ERROR) throw new Error(`WebGL renderer 初始化失败(${code})`);
      for (const s of shaders) gl.deleteShader(s);
      const r: GpuRenderer = {
        generation: ++this.generations, createdFor: purpose, canvas, gl, program, vertexBuffer, texture,
        positionLocation, samplerLocation, swapLocation, maxTextureSize: gl.getParameter(gl.MAX_TEXTURE_SIZE) as number,
        canvasWidth: 1, canvasHeight: 1, textureWidth: 0, textureHeight: 0, textureReleasedAt: 0, textureIdleTimer: null,
        renderCount: 0, lastUsedAt: 0, holdsPicture: false, lost: false,
        createMetrics: { canvasMs: t1 - t0, contextMs: t2 - t1, programMs: t3 - t2, bufferMs: t4 - t3, textureObjectMs: t5 - t4, totalMs: t5 - t0 },
        unlisten: () => {},
      };
      this.listenContext(r);
      return r;
    } catch (e) {
      try {
        if (texture) gl.deleteTexture(texture);
        if (vertexBuffer) gl.deleteBuffer(vertexBuffer);
        if (program) gl.deleteProgram(program);
        for (const s of shaders) gl.deleteShader(s);
      } catch {
        /* ignored */
      }
      forceLoss(gl);
      throw e;
    }
  }

  private listenContext(r: GpuRenderer): void {
    const lost = (e: Event) => {
      e.preventDefault(); // so that the context may come back
      r.lost = true;
      this.stopIdle(r);
      this.d.log(`[WebGL缓存] generation=${r.generation} context lost；渲染中的截图将回退 BMP，下一次截图会重建`);
    };
    const restored = () => {
      this.d.log(`[WebGL缓存] generation=${r.generation} context restored，废弃旧资源并重新预热`);
      this.dispose(r);
      this.schedulePrewarm();
    };
    r.canvas.addEventListener('webglcontextlost', lost);
    r.canvas.addEventListener('webglcontextrestored', restored);
    r.unlisten = () => {
      r.canvas.removeEventListener('webglcontextlost', lost);
      r.canvas.removeEventListener('webglcontextrestored', restored);
    };
  }

  private isLost(r: GpuRenderer): boolean {
    return r.lost || !r.gl || r.gl.isContextLost();
  }

  private get(purpose: RendererPurpose): { renderer: GpuRenderer; created: boolean; recovered: boolean; setupMs: number } {
    const start = this.d.now();
    let recovered = false;
    if (this.cached && this.isLost(this.cached)) {
      this.dispose(this.cached);
      recovered = true;
    }
    if (this.cached) return { renderer: this.cached, created: false, recovered, setupMs: this.d.now() - start };
    const renderer = this.create(recovered ? 'context-recovery' : purpose);
    this.cached = renderer;
    return { renderer, created: true, recovered, setupMs: this.d.now() - start };
  }

  private resizeCanvas(r: GpuRenderer, width: number, height: number): { changed: boolean; ms: number } {
    if (width > r.maxTextureSize || height > r.maxTextureSize) throw new Error(`WebGL纹理上限不足(${r.maxTextureSize})`);
    if (r.canvasWidth === width && r.canvasHeight === height) return { changed: false, ms: 0 };
    const start = this.d.now();
    r.canvas.width = width;
    r.canvas.height = height;
    r.canvasWidth = width;
    r.canvasHeight = height;
    r.gl!.viewport(0, 0, width, height);
    return { changed: true, ms: this.d.now() - start };
  }

  private ensureTexture(r: GpuRenderer, width: number, height: number, purpose: RendererPurpose): { mode: TextureMode; allocMs: number } {
    const gl = r.gl!;
    if (r.texture && r.textureWidth === width && r.textureHeight === height) {
      const mode: TextureMode = purpose === 'prewarm' ? 'already-prewarmed' : r.renderCount > 0 ? 'reused' : 'prewarmed';
      return { mode, allocMs: 0 };
    }
    const start = this.d.now();
    const mode: TextureMode = r.textureReleasedAt > 0 ? 'allocated-after-idle' : r.textureWidth > 0 ? 'reallocated' : 'allocated';
    if (!r.texture) {
      r.texture = gl.createTexture();
      if (!r.texture) throw new Error('重建 WebGL 纹理失败');
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, r.texture);
      setTextureParameters(gl);
    } else {
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, r.texture);
    }
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    checkGl(gl, (code) => `WebGL纹理分配失败(${code})`);
    r.textureWidth = width;
    r.textureHeight = height;
    r.textureReleasedAt = 0;
    return { mode, allocMs: this.d.now() - start };
  }

  private stopIdle(r: GpuRenderer): void {
    if (r.textureIdleTimer !== null) this.clearTimer(r.textureIdleTimer);
    r.textureIdleTimer = null;
  }

  private armTextureIdle(r: GpuRenderer): void {
    this.stopIdle(r);
    r.textureIdleTimer = this.setTimer(() => {
      r.textureIdleTimer = null;
      if (this.cached !== r || this.isLost(r)) return;
      this.releaseTexture(r, `${TEXTURE_IDLE_MS}ms 空闲`);
      if (!r.holdsPicture) this.shrinkCanvas(r);
      this.d.idle?.();
    }, TEXTURE_IDLE_MS);
  }

  // A desktop-sized canvas holds its drawing buffers (several desktop-sized blocks in the
  // GL driver) whether or not anything is shown; at 1 × 1 it holds next to nothing, and the
  // next capture sizes it again.
  private shrinkCanvas(r: GpuRenderer): void {
    if (r.gl) this.resizeCanvas(r, 1, 1);
  }

  releaseTexture(r: GpuRenderer, reason?: string): void {
    this.stopIdle(r);
    const bytes = r.textureWidth * r.textureHeight * 4;
    if (r.texture && r.gl && !r.gl.isContextLost()) {
      try {
        r.gl.deleteTexture(r.texture);
      } catch {
        /* ignored */
      }
    }
    r.texture = null;
    r.textureWidth = 0;
    r.textureHeight = 0;
    r.textureReleasedAt = this.d.now();
    if (reason && bytes > 0) this.d.log(`[WebGL缓存] generation=${r.generation} ${reason}，释放输入纹理 bytes=${bytes}`);
  }

  dispose(r: GpuRenderer | null = this.cached, forceContextLoss = false): void {
    if (!r) return;
    this.stopIdle(r);
    r.unlisten();
    const gl = r.gl;
    if (gl && !gl.isContextLost()) {
      try {
        if (r.texture) gl.deleteTexture(r.texture);
        if (r.vertexBuffer) gl.deleteBuffer(r.vertexBuffer);
        if (r.program) gl.deleteProgram(r.program);
      } catch {
        /* ignored */
      }
      if (forceContextLoss) forceLoss(gl);
    }
    r.gl = null;
    r.program = null;
    r.vertexBuffer = null;
    r.texture = null;
    r.lost = true;
    if (this.cached === r) this.cached = null;
  }

  private bind(r: GpuRenderer, swap: boolean): void {
    const gl = r.gl!;
    gl.useProgram(r.program);
    gl.bindBuffer(gl.ARRAY_BUFFER, r.vertexBuffer);
    gl.enableVertexAttribArray(r.positionLocation);
    gl.vertexAttribPointer(r.positionLocation, 2, gl.FLOAT, false, 0, 0);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, r.texture);
    gl.uniform1i(r.samplerLocation, 0);
    gl.uniform1i(r.swapLocation, swap ? 1 : 0);
  }

  // Throws on failure, after disposing the renderer: the caller then uses the tiles.
  renderSharedFrame(frame: SharedFrame, size: { width: number; height: number }, release: (f: SharedFrame) => void): RenderResult {
    const start = this.d.now();
    let renderer: GpuRenderer | null = null;
    try {
      if (frame.width !== size.width || frame.height !== size.height || frame.stride !== frame.width * 4 ||
          frame.byteLength !== frame.width * frame.height * 4 || !frame.buffer)
        throw new Error('SharedBuffer 与截图物理尺寸不一致');
      const got = this.get('capture');
      renderer = got.renderer;
      const rendererMode: RendererMode = got.recovered ? 'recreated' : got.created ? 'cold-created'
        : renderer.renderCount > 0 ? 'reused' : 'prewarmed';
      const resize = this.resizeCanvas(renderer, frame.width, frame.height);
      const tex = this.ensureTexture(renderer, frame.width, frame.height, 'capture');
      this.bind(renderer, frame.format === 'bgra8-top-down');
      const setupMs = this.d.now() - start;
      const gl = renderer.gl!;
      const uploadStart = this.d.now();
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, frame.width, frame.height, gl.RGBA, gl.UNSIGNED_BYTE,
        new Uint8Array(frame.buffer, 0, frame.byteLength));
      checkGl(gl, (code) => `WebGL纹理上传失败(${code})`);
      const uploadMs = this.d.now() - uploadStart;
      const drawStart = this.d.now();
      gl.viewport(0, 0, frame.width, frame.height);
      gl.drawArrays(gl.TRIANGLES, 0, 6);
      gl.flush();
      checkGl(gl, (code) => `WebGL背景绘制失败(${code})`);
      const renderMs = this.d.now() - drawStart;
      renderer.renderCount++;
      renderer.holdsPicture = true;
      renderer.lastUsedAt = this.d.now();
      this.armTextureIdle(renderer);
      return {
        canvas: renderer.canvas, uploadMs, renderMs, setupMs, resizeMs: resize.ms, textureAllocMs: tex.allocMs,
        rendererMode, textureMode: tex.mode, totalMs: this.d.now() - start, maxTextureSize: renderer.maxTextureSize,
      };
    } catch (e) {
      this.dispose(renderer ?? this.cached, true);
      release(frame);
      throw e;
    }
  }

  // The capture the canvas shows has ended. The engine hides the canvas with the background
  // (`clearBackground`), so no later frame of the page holds the picture; painting it over as
  // well would have the next frame read the whole canvas back from the renderer for nothing.
  // A capture shown past the texture's idle time also gives back the canvas's size now.
  pictureEnded(): void {
    const r = this.cached;
    if (!r || this.isLost(r)) return;
    r.holdsPicture = false;
    if (!r.texture) this.shrinkCanvas(r);
  }

  prewarmRenderer(): PrewarmResult {
    const start = this.d.now();
    try {
      const { renderer: r, created } = this.get('prewarm');
      const vp = this.d.viewport(), dpr = this.d.dpr();
      const width = Math.max(1, Math.round(vp.width * dpr)), height = Math.max(1, Math.round(vp.height * dpr));
      const resize = this.resizeCanvas(r, width, height);
      const tex = this.ensureTexture(r, width, height, 'prewarm');
      this.bind(r, false);
      const gl = r.gl!;
      const uploadStart = this.d.now();
      const bytes = width * height * 4;
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(bytes));
      const dataUploadMs = this.d.now() - uploadStart;
      const gpuStart = this.d.now();
      gl.viewport(0, 0, width, height);
      gl.drawArrays(gl.TRIANGLES, 0, 6);
      gl.finish();
      checkGl(gl, (code) => `WebGL framebuffer 预热失败(${code})`);
      const gpuWarmupMs = this.d.now() - gpuStart;
      const totalMs = this.d.now() - start;
      const m = r.createMetrics;
      this.d.log(`[WebGL预热] generation=${r.generation} renderer=${created ? 'created' : 'reused'} total=${one(totalMs)}ms ` +
        `canvas=${one(m.canvasMs)}ms context=${one(m.contextMs)}ms program=${one(m.programMs)}ms buffer=${one(m.bufferMs)}ms ` +
        `texture_object=${one(m.textureObjectMs)}ms resize=${one(resize.ms)}ms texture_alloc=${one(tex.allocMs)}ms ` +
        `真实上传=${one(dataUploadMs)}ms gpu_finish=${one(gpuWarmupMs)}ms bytes=${bytes} size=${width}x${height} ` +
        `max_texture=${r.maxTextureSize}`);
      this.armTextureIdle(r);
      return { success: true, totalMs, dataUploadMs, gpuWarmupMs, warmBytes: bytes };
    } catch (e) {
      this.dispose(this.cached, true);
      this.d.log(`[WebGL预热] 失败，截图时将重试并保留 BMP 回退: ${e instanceof Error ? e.message : String(e)}`);
      return { success: false, totalMs: 0, dataUploadMs: 0, gpuWarmupMs: 0, warmBytes: 0 };
    }
  }

  schedulePrewarm(): void {
    if (!this.d.mounted() || this.prewarmScheduled || (this.cached && !this.isLost(this.cached))) return;
    this.prewarmScheduled = true;
    this.microtask(() => {
      this.prewarmScheduled = false;
      if (this.d.mounted()) this.prewarmRenderer();
    });
  }
}
