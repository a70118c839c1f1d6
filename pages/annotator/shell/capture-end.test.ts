import { describe, expect, it } from 'vitest';

import { createAnnotatorStore } from '../../shared/store/annotator-store';
import { CaptureEnd, type CaptureState } from './capture-end';

function setup(opts: { hide?: () => Promise<unknown>; editor?: boolean } = {}) {
  const store = createAnnotatorStore();
  store.monitors = [{ left: 0, top: 0, width: 1000, height: 800 }, { left: 1000, top: 0, width: 600, height: 400 }];
  store.activeMonitor = store.monitors[0];
  const calls: Array<[string, Record<string, unknown>]> = [];
  const logs: string[] = [];
  const events: string[] = [];
  const cap: CaptureState = { captureId: 4, presenting: false };
  let pointer: { x: number; y: number } | null = null;
  const end = new CaptureEnd({
    store,
    call: (async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push([cmd, args]);
      if (cmd === 'hide_annotator') return opts.hide ? opts.hide() : null;
      return null;
    }) as never,
    log: (m) => logs.push(m),
    capture: () => cap,
    editor: !!opts.editor,
    lastPointer: () => pointer,
    viewport: () => ({ width: 1600, height: 800 }),
    now: () => 0,
    clearPage: () => events.push('clear'),
    setDocumentVisible: (v) => events.push(v ? 'visible' : 'hidden'),
    repaint: () => events.push('repaint'),
    waitFrame: async () => ({ waitMs: 5, timedOut: false }),
  });
  const hides = () => calls.filter(([c]) => c === 'hide_annotator');
  return { end, store, calls, logs, events, cap, hides, point: (p: { x: number; y: number }) => { pointer = p; } };
}

describe('the end of a capture', () => {
  it('finishing hides the window first, then clears the page, leaving it visible, and logs it', async () => {
    const s = setup();
    await s.end.finishCapture();
    expect(s.hides()).toEqual([['hide_annotator', { captureId: 4 }]]);
    expect(s.events).toEqual(['clear', 'repaint']);
    expect(s.logs).toEqual(['[选区缓存清理] capture_id=4 原生先隐藏=true hide=0.0ms 清理=0.0ms 透明空帧=false 隐藏态双rAF提交等待=10.0ms 超时数=0']);
    expect(s.cap.presenting).toBe(true); // pointer moves are ignored until the next capture
  });

  it('a second finish while one runs does nothing', async () => {
    let release: () => void = () => {};
    const s = setup({ hide: () => new Promise<void>((r) => { release = r; }) });
    const first = s.end.finishCapture();
    await s.end.finishCapture();
    s.end.escapePressed();
    release();
    await first;
    expect(s.hides()).toHaveLength(1);
  });

  it('a capture that arrived while the hide was pending keeps its own page', async () => {
    let release: () => void = () => {};
    const s = setup({ hide: () => new Promise<void>((r) => { release = r; }) });
    const done = s.end.finishCapture();
    s.cap.captureId = 5;
    s.cap.presenting = true;
    release();
    await done;
    expect(s.events).toEqual([]);
    expect(s.logs).toEqual([]);
  });

  it('a failed hide shows the page again and lets it follow the pointer', async () => {
    const s = setup({ hide: () => Promise.reject(new Error('主线程任务超时')) });
    await s.end.finishCapture();
    expect(s.events).toEqual(['visible']);
    expect(s.cap.presenting).toBe(false);
    expect(s.logs).toEqual(['[选区缓存清理] capture_id=4 原生隐藏失败: 主线程任务超时']);
    expect(s.end.finishing).toBe(false);
  });

  it('the editor never finishes a capture', async () => {
    const s = setup({ editor: true });
    await s.end.finishCapture();
    expect(s.hides()).toEqual([]);
    expect(s.logs).toEqual(['[编辑器] 截图语义的 finish() 被忽略']);
  });
});

describe('Esc', () => {
  it('with the confirmation switched off it finishes at once', async () => {
    const s = setup();
    s.store.escConfirmDisabled = true;
    s.end.escapePressed();
    await Promise.resolve();
    expect(s.hides()).toHaveLength(1);
    expect(s.store.escConfirm.show).toBe(false);
  });

  it('asks on the monitor under the pointer, else the active monitor', () => {
    const s = setup();
    s.point({ x: 1200, y: 100 });
    s.end.escapePressed();
    expect(s.store.escConfirm).toEqual({ show: true, dontAsk: false, center: { x: 1300, y: 200 } });
    s.point({ x: 1200, y: 700 }); // below the small monitor: no monitor there
    s.end.escapePressed();
    expect(s.store.escConfirm.center).toEqual({ x: 500, y: 400 });
    expect(s.hides()).toEqual([]);
  });

  it('cancelling keeps the capture; confirming with "don\'t ask" stores it and finishes', async () => {
    const s = setup();
    s.end.escapePressed();
    s.end.cancelEsc();
    expect(s.store.escConfirm).toEqual({ show: false, dontAsk: false, center: { x: 0, y: 0 } });
    expect(s.hides()).toEqual([]);

    s.end.escapePressed();
    s.store.escConfirm.dontAsk = true;
    s.end.confirmEsc();
    await Promise.resolve();
    expect(s.store.escConfirmDisabled).toBe(true);
    expect(s.calls.map(([c]) => c)).toEqual(['set_esc_confirm_disabled', 'hide_annotator']);
    expect(s.calls[0][1]).toEqual({ disabled: true });
  });
});
