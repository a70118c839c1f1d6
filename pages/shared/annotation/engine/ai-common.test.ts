import { describe, expect, it } from 'vitest';

import type { CommandCall } from '../../command';
import { createAnnotatorStore } from '../../store/annotator-store';
import { avx2Gate, confirmAiUnsupported } from './ai-common';
import type { AnnotationEngine } from './engine';

function setup(fail = false) {
  const store = createAnnotatorStore();
  const logs: string[] = [];
  const sent: unknown[] = [];
  const call = (async (cmd: string, args: unknown) => {
    sent.push([cmd, args]);
    if (fail) throw new Error('写入 settings.json 失败: 磁盘已满');
    return null;
  }) as unknown as CommandCall;
  const log = (m: string, level?: string) => void logs.push(`${level}:${m}`);
  return { store, logs, sent, call, log };
}

describe('processor gate', () => {
  const engine = (supported: boolean, pointer: { x: number; y: number } | null) => {
    const t = setup();
    t.store.monitors = [{ left: 0, top: 0, width: 800, height: 600 }, { left: 800, top: 0, width: 1000, height: 800 }];
    t.store.activeMonitor = t.store.monitors[0];
    const eng = { prefs: { aiSupported: supported }, store: t.store, lastPointer: pointer, log: t.log } as unknown as AnnotationEngine;
    return { ...t, eng };
  };

  it('lets a supported processor through without the dialog', () => {
    const { eng, store, logs } = engine(true, null);
    expect(avx2Gate(eng, 'AI 抠图')).toBe(true);
    expect([store.aiUnsupported.show, logs]).toEqual([false, []]);
  });

  it('stops on a processor without AVX2 and centres the dialog on the monitor under the pointer', () => {
    const { eng, store, logs } = engine(false, { x: 900, y: 100 });
    store.aiUnsupported.dontShow = true;
    expect(avx2Gate(eng, 'AI 擦图')).toBe(false);
    expect(store.aiUnsupported).toEqual({ show: true, center: { x: 1300, y: 400 }, dontShow: false });
    expect(logs).toEqual(['warn:[AI] 本机无 AVX2，拦截「AI 擦图」']);
  });

  it('falls back to the active monitor when the pointer is on none', () => {
    const { eng, store } = engine(false, null);
    avx2Gate(eng, 'AI 抠图');
    expect(store.aiUnsupported.center).toEqual({ x: 400, y: 300 });
  });
});

describe('unsupported-processor dialog', () => {
  it.each([
    // box ticked, buttons shown before → hidden and stored
    [true, true, [['set_hide_ai_entry', { hidden: true }]], false],
    // box unticked while hidden → shown again and stored
    [false, false, [['set_hide_ai_entry', { hidden: false }]], true],
    // no difference → nothing stored
    [false, true, [], true],
    [true, false, [], false],
  ])('box %s with buttons shown %s', async (ticked, shown, expectedCalls, shownAfter) => {
    const { store, sent, call, log } = setup();
    store.showAiButtons = shown;
    store.aiUnsupported = { show: true, center: { x: 0, y: 0 }, dontShow: ticked };
    await confirmAiUnsupported(store, call, log);
    expect([store.aiUnsupported.show, store.showAiButtons, sent]).toEqual([false, shownAfter, expectedCalls]);
  });

  it('shows the buttons again and logs when storing fails', async () => {
    const { store, call, log, logs } = setup(true);
    store.aiUnsupported = { show: true, center: { x: 0, y: 0 }, dontShow: true };
    await confirmAiUnsupported(store, call, log);
    expect(store.showAiButtons).toBe(true);
    expect(logs).toEqual(['warn:[AI] 保存「隐藏 AI 入口」失败: 写入 settings.json 失败: 磁盘已满']);
  });
});
