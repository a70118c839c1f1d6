// Shared-buffer frames of the overlay page: the pixels of a capture handed over by the native
// side as an ArrayBuffer over shared memory, kept until a capture asks for them, waited for
// at most a limit, and released when no longer on the screen.

export interface SharedFrame {
  captureId: number;
  width: number;
  height: number;
  stride: number;
  byteLength: number;
  format: string;
  buffer: ArrayBuffer | null;
  receivedAt: number;
  released: boolean;
  bytes: Uint8Array | null;
}

export interface WaitResult {
  frame: SharedFrame | null;
  reason: string;
  waitMs: number;
}

export const SHARED_WAIT_MS = 250;
export const timeoutReason = (limitMs: number) => `sharedbuffer-timeout-${limitMs}ms`;

interface Waiter {
  resolve: (r: WaitResult) => void;
  timer: ReturnType<typeof setTimeout>;
  startedAt: number;
}

export interface FrameClock {
  now(): number;
}

const isId = (v: unknown): v is number => typeof v === 'number' && Number.isSafeInteger(v) && v > 0;

export class SharedFrames {
  readonly frames = new Map<number, SharedFrame>();
  readonly waiters = new Map<number, Waiter>();
  readonly failed = new Set<number>();
  view: SharedFrame | null = null;

  constructor(
    private readonly clock: FrameClock = performance,
    private readonly apiAvailable: () => boolean = () => true,
    private readonly log: (msg: string) => void = () => {},
  ) {}

  releaseFrame(frame: SharedFrame | null): void {
    if (!frame || frame.released) return;
    frame.released = true;
    if (this.view === frame) this.view = null;
    frame.bytes = null;
    frame.buffer = null; // the memory goes when the last view of it is collected
  }

  resolveWaiter(id: number, frame: SharedFrame | null, reason: string): boolean {
    const w = this.waiters.get(id);
    if (!w) return false;
    this.waiters.delete(id);
    clearTimeout(w.timer);
    w.resolve({ frame, reason, waitMs: this.clock.now() - w.startedAt });
    return true;
  }

  markFailed(id: number, reason: string): void {
    this.failed.add(id);
    this.releaseFrame(this.frames.get(id) ?? null);
    this.frames.delete(id);
    this.resolveWaiter(id, null, reason);
  }

  supersedeOlder(id: number): void {
    for (const [fid, f] of this.frames) if (fid < id) (this.releaseFrame(f), this.frames.delete(fid));
    for (const wid of [...this.waiters.keys()]) if (wid < id) this.resolveWaiter(wid, null, 'superseded');
    for (const fid of [...this.failed]) if (fid < id) this.failed.delete(fid);
  }

  adopt(frame: SharedFrame): void {
    if (frame.released || !frame.buffer) throw new Error('无法采用已释放的 SharedBuffer');
    if (this.view && this.view !== frame) this.releaseFrame(this.view);
    frame.bytes = new Uint8Array(frame.buffer, 0, frame.byteLength);
    this.view = frame;
  }

  releaseView(): void {
    this.releaseFrame(this.view);
    this.view = null;
  }

  // A buffer arrived; `currentId` is the newest capture the page accepted.
  received(buffer: ArrayBuffer, description: unknown, currentId: number): void {
    const receivedAt = this.clock.now();
    let id: unknown;
    try {
      const d = (typeof description === 'string' ? JSON.parse(description) : description) as Record<string, unknown>;
      id = d?.captureId;
      const width = d?.width, height = d?.height;
      const fmt = typeof d?.format === 'string' ? d.format : '';
      if (!isId(id) || !isId(width) || !isId(height) || d.stride !== width * 4 ||
          d.byteLength !== width * height * 4 || buffer.byteLength < (d.byteLength as number) ||
          (fmt !== 'bgra8-top-down' && fmt !== 'rgba8-top-down'))
        throw new Error('SharedBuffer 元数据或长度异常');
      const frame: SharedFrame = {
        captureId: id, width, height, stride: width * 4, byteLength: width * height * 4, format: fmt,
        buffer, receivedAt, released: false, bytes: null,
      };
      if (id < currentId || this.failed.has(id)) return this.releaseFrame(frame);
      this.releaseFrame(this.frames.get(id) ?? null);
      this.frames.delete(id);
      if (!this.resolveWaiter(id, frame, '')) this.frames.set(id, frame);
    } catch (e) {
      if (isId(id)) this.markFailed(id, 'sharedbuffer-invalid');
      this.log(`[SharedBuffer] 接收失败: ${e instanceof Error ? e.message : String(e)}`);
    }
  }

  wait(id: number, limitMs = SHARED_WAIT_MS): Promise<WaitResult> {
    if (!this.apiAvailable()) return Promise.resolve({ frame: null, reason: 'sharedbuffer-api-unavailable', waitMs: 0 });
    if (this.failed.has(id)) return Promise.resolve({ frame: null, reason: 'native-post-failed', waitMs: 0 });
    const start = this.clock.now();
    const stored = this.frames.get(id);
    if (stored) {
      this.frames.delete(id);
      return Promise.resolve({ frame: stored, reason: '', waitMs: this.clock.now() - start });
    }
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        if (!this.waiters.has(id)) return;
        this.waiters.delete(id);
        this.failed.add(id);
        resolve({ frame: null, reason: timeoutReason(limitMs), waitMs: this.clock.now() - start });
      }, limitMs);
      this.waiters.set(id, { resolve, timer, startedAt: start });
    });
  }
}
