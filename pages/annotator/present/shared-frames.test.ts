import { describe, expect, it, vi, afterEach } from 'vitest';
import { SharedFrames, timeoutReason } from './shared-frames';

const desc = (id: number, w = 4, h = 2) =>
  JSON.stringify({ byteLength: w * h * 4, captureId: id, format: 'bgra8-top-down', height: h, stride: w * 4, width: w });

describe('SharedFrames', () => {
  afterEach(() => vi.useRealTimers());

  it('hands a buffer that arrived first to the capture that asks for it', async () => {
    const f = new SharedFrames();
    f.received(new ArrayBuffer(32), desc(3), 3);
    const r = await f.wait(3);
    expect(r.reason).toBe('');
    expect(r.frame?.captureId).toBe(3);
    expect(r.frame?.width).toBe(4);
  });

  it('resolves a waiting capture when its buffer arrives', async () => {
    const f = new SharedFrames();
    const waiting = f.wait(5);
    f.received(new ArrayBuffer(32), desc(5), 5);
    expect((await waiting).frame?.captureId).toBe(5);
  });

  it('gives up after the limit and drops a buffer that comes later', async () => {
    vi.useFakeTimers();
    const f = new SharedFrames();
    const waiting = f.wait(6);
    vi.advanceTimersByTime(250);
    const r = await waiting;
    expect(r).toMatchObject({ frame: null, reason: timeoutReason(250) });
    expect(r.reason).toBe('sharedbuffer-timeout-250ms');
    f.received(new ArrayBuffer(32), desc(6), 6);
    expect(f.frames.has(6)).toBe(false);
  });

  it('ends the wait at once when the native side says no buffer will come', async () => {
    const f = new SharedFrames();
    const waiting = f.wait(7);
    f.markFailed(7, 'native-post-failed');
    expect((await waiting).reason).toBe('native-post-failed');
    expect((await f.wait(7)).reason).toBe('native-post-failed');
  });

  it.each([
    ['short buffer', new ArrayBuffer(31), desc(8)],
    ['wrong stride', new ArrayBuffer(32), JSON.stringify({ ...JSON.parse(desc(8)), stride: 12 })],
    ['wrong format', new ArrayBuffer(32), JSON.stringify({ ...JSON.parse(desc(8)), format: 'rgba' })],
  ])('refuses a buffer whose description does not fit (%s)', async (_what, buffer, description) => {
    const log: string[] = [];
    const f = new SharedFrames(performance, () => true, (m) => log.push(m));
    f.received(buffer, description, 8);
    expect(log[0]).toBe('[SharedBuffer] 接收失败: SharedBuffer 元数据或长度异常');
    expect((await f.wait(8)).reason).toBe('native-post-failed');
  });

  it('ends older waits and frames when a newer capture arrives', async () => {
    const f = new SharedFrames();
    const older = f.wait(1);
    f.received(new ArrayBuffer(32), desc(2), 2);
    f.supersedeOlder(3);
    expect((await older).reason).toBe('superseded');
    expect(f.frames.size).toBe(0);
    f.received(new ArrayBuffer(32), desc(2), 3);  // an old capture's buffer is dropped on arrival
    expect(f.frames.size).toBe(0);
  });

  it('reports a page without the shared-buffer hook', async () => {
    const f = new SharedFrames(performance, () => false);
    expect((await f.wait(1)).reason).toBe('sharedbuffer-api-unavailable');
  });

  it('keeps one adopted frame on screen and refuses a released one', async () => {
    const f = new SharedFrames();
    f.received(new ArrayBuffer(32), desc(1), 1);
    const a = (await f.wait(1)).frame!;
    f.adopt(a);
    expect(f.view?.bytes?.length).toBe(32);
    f.received(new ArrayBuffer(32), desc(2), 2);
    const b = (await f.wait(2)).frame!;
    f.adopt(b);
    expect(a.released).toBe(true);
    expect(() => f.adopt(a)).toThrow('无法采用已释放的 SharedBuffer');
  });
});
