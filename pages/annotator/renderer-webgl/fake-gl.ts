// A WebGL2 stand-in for the renderer's tests: it keeps what the renderer's bookkeeping
// depends on (texture storage, errors, context loss) and accepts every other call.
export class FakeGl {
  NO_ERROR = 0; TEXTURE_2D = 1; RGBA = 2; RGBA8 = 3; UNSIGNED_BYTE = 4; TEXTURE0 = 5; ARRAY_BUFFER = 6;
  STATIC_DRAW = 7; FLOAT = 8; TRIANGLES = 9; VERTEX_SHADER = 10; FRAGMENT_SHADER = 11; COMPILE_STATUS = 12;
  LINK_STATUS = 13; MAX_TEXTURE_SIZE = 14; TEXTURE_MIN_FILTER = 15; TEXTURE_MAG_FILTER = 16; NEAREST = 17;
  TEXTURE_WRAP_S = 18; TEXTURE_WRAP_T = 19; CLAMP_TO_EDGE = 20; UNPACK_ALIGNMENT = 21; COLOR_BUFFER_BIT = 0x4000;

  lost = false;
  pendingError = 0;
  maxTexture = 4096;
  liveTextures = new Set<object>();
  storage: Array<[number, number]> = [];
  uploads = 0;
  draws = 0;
  lostByExtension = false;
  // What the drawing buffer holds: nothing yet, the last drawn picture, or a clear colour.
  shows: 'nothing' | 'picture' | string = 'nothing';
  private clearTo = '0,0,0,0';

  getError() { const e = this.pendingError; this.pendingError = 0; return e; }
  isContextLost() { return this.lost; }
  getParameter(p: number) { return p === this.MAX_TEXTURE_SIZE ? this.maxTexture : 0; }
  getExtension(name: string) {
    return name === 'WEBGL_lose_context' ? { loseContext: () => { this.lost = true; this.lostByExtension = true; } } : null;
  }
  createShader() { return {}; }
  shaderSource() {}
  compileShader() {}
  getShaderParameter() { return true; }
  getShaderInfoLog() { return ''; }
  deleteShader() {}
  createProgram() { return {}; }
  attachShader() {}
  linkProgram() {}
  getProgramParameter() { return true; }
  getProgramInfoLog() { return ''; }
  getAttribLocation() { return 0; }
  getUniformLocation() { return {}; }
  createBuffer() { return {}; }
  bindBuffer() {}
  bufferData() {}
  enableVertexAttribArray() {}
  vertexAttribPointer() {}
  createTexture() { const t = {}; this.liveTextures.add(t); return t; }
  deleteTexture(t: object) { this.liveTextures.delete(t); }
  deleteBuffer() {}
  deleteProgram() {}
  activeTexture() {}
  bindTexture() {}
  texParameteri() {}
  pixelStorei() {}
  useProgram() {}
  uniform1i() {}
  viewport() {}
  texImage2D(_t: number, _l: number, _f: number, w: number, h: number) { this.storage.push([w, h]); }
  texSubImage2D() { this.uploads++; }
  drawArrays() { this.draws++; this.shows = 'picture'; }
  clearColor(r: number, g: number, b: number, a: number) { this.clearTo = `${r},${g},${b},${a}`; }
  clear(mask: number) { if (mask & this.COLOR_BUFFER_BIT) this.shows = this.clearTo; }
  flush() {}
  finish() {}
}

export class FakeCanvas {
  width = 300;
  height = 150;
  private listeners = new Map<string, Set<(e: Event) => void>>();
  constructor(readonly gl: FakeGl | null) {}
  getContext(kind: string) { return kind === 'webgl2' ? this.gl : null; }
  addEventListener(type: string, fn: (e: Event) => void) {
    if (!this.listeners.has(type)) this.listeners.set(type, new Set());
    this.listeners.get(type)!.add(fn);
  }
  removeEventListener(type: string, fn: (e: Event) => void) { this.listeners.get(type)?.delete(fn); }
  fire(type: string) { for (const fn of this.listeners.get(type) ?? []) fn({ preventDefault() {} } as Event); }
}
