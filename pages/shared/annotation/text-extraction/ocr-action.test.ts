import { describe, expect, it } from 'vitest';

import { fakeNative, type Answer } from '../../testing/fake-native';
import { createAnnotatorStore } from '../../store/annotator-store';
import { TextExtraction, type TextExtractionHost } from './ocr-action';

const ANSWER = {
  img_w: 400, img_h: 200,
  lines: [
    { text: 'world', x: 200, y: 0, w: 100, h: 40 },
    { text: 'Hello', x: 0, y: 4, w: 100, h: 40 },
    { text: '第二行', x: 0, y: 100, w: 150, h: 40 },
  ],
};

function setup(answers: Record<string, Answer> = {}, opts: Partial<Pick<TextExtractionHost, 'region' | 'exportPng'>> & { aiSupported?: boolean } = {}) {
  const native = fakeNative({ ocr_extract_text: () => ANSWER, set_clipboard_text: () => null, ...answers });
  const store = createAnnotatorStore();
  const seen = { toasts: [] as string[], finished: 0, blocked: [] as string[], logs: [] as string[], capture: 1, busy: 0 };
  const host: TextExtractionHost = {
    store, call: native.call, overlay: true,
    log: (m) => seen.logs.push(m),
    bump: () => undefined,
    t: (key, p) => (p ? `${key}:${JSON.stringify(p)}` : key),
    region: opts.region ?? (() => ({ x: 10, y: 20, w: 200, h: 100 })),
    pixelRatio: () => 2,
    exportPng: opts.exportPng ?? (() => 'AAAA'),
    captureId: () => seen.capture,
    aiSupported: () => opts.aiSupported ?? true,
    showToast: (text) => seen.toasts.push(text),
    processorBlocked: (f) => seen.blocked.push(f),
    hideAidsForResults: () => undefined,
    leaveAiErase: () => undefined,
    showBusy: () => { seen.busy++; },
    finishCapture: () => { seen.finished++; },
  };
  return { native, store, seen, ocr: new TextExtraction(host) };
}

describe('text extraction', () => {
  it('shows the lines over the selection and copies them in reading order', async () => {
    const { native, store, seen, ocr } = setup();
    await ocr.run(false);
    expect(store.ocr.show && store.ocr.showPanel && !store.ocr.processing).toBe(true);
    expect(seen.busy).toBe(1);
    expect(store.ocr.lines[1]).toMatchObject({ text: 'Hello', left: 10, top: 22, width: 50, height: 20 });
    expect(await ocr.copyAll()).toBe(true);
    expect(native.commands('set_clipboard_text')).toEqual([{ text: 'Hello  world\n第二行' }]);
    expect(seen.toasts).toEqual(['toast.copiedAllText']);
    expect(seen.finished).toBe(1);
    expect(store.ocr.show).toBe(false);
  });

  it('a failed clipboard write is said, keeps the results and does not end the capture', async () => {
    const { store, seen, ocr } = setup({ set_clipboard_text: () => { throw new Error('剪贴板被占用'); } });
    await ocr.run(false);
    expect(await ocr.copyAll()).toBe(false);
    expect(seen.toasts).toEqual(['dlg.copyFail:{"msg":"剪贴板被占用"}']);
    expect(seen.finished).toBe(0);
    expect(store.ocr.lines).toHaveLength(3);
  });

  it('drops an answer that arrives after its capture ended or another began', async () => {
    for (const end of ['reset', 'newCapture'] as const) {
      let release!: () => void;
      const { store, seen, ocr } = setup({ ocr_extract_text: () => new Promise((r) => { release = () => r(ANSWER); }) });
      const running = ocr.run(false);
      await Promise.resolve();
      if (end === 'reset') ocr.reset();
      else seen.capture = 2;
      release();
      await running;
      expect(store.ocr.lines).toEqual([]);
      expect(store.ocr.show).toBe(false);
    }
  });

  it.each([
    ['OCR_NO_TEXT:所选区域未识别到文字', ['toast.ocrNoText'], []],
    ['OCR_SDK_UNAVAILABLE:未找到 OCR 引擎 (PaddleOCR CLI)', ['未找到 OCR 引擎 (PaddleOCR CLI)'], []],
    ['OCR_SDK_UNAVAILABLE:', ['toast.ocrUnsupported'], []],
    ['CPU_NO_AVX2:x', [], ['提取文字']],
    ['OCR CLI 超时：60 秒内未结束，已终止', ['toast.ocrFail:{"msg":"OCR CLI 超时：60 秒内未结束，已终止"}'], []],
  ])('failure %s', async (error, toasts, blocked) => {
    const { store, seen, ocr } = setup({ ocr_extract_text: () => { throw new Error(error); } });
    await ocr.run(false);
    expect(seen.toasts).toEqual(toasts);
    expect(seen.blocked).toEqual(blocked);
    expect(store.ocr.processing).toBe(false);
    expect(store.ocr.showPanel).toBe(false);
  });

  it('automatic extraction fails silently and the button then opens its result without a second call', async () => {
    const quiet = setup({ ocr_extract_text: () => { throw new Error('OCR_NO_TEXT:x'); } });
    await quiet.ocr.run(true);
    expect(quiet.seen.toasts).toEqual([]);

    const { native, store, seen, ocr } = setup();
    await ocr.run(true);
    expect([store.ocr.show, store.ocr.showPanel, store.ocr.lite]).toEqual([true, false, true]);
    // The automatic run leaves the selection's outline alone.
    expect(seen.busy).toBe(0);
    await ocr.run(false);
    expect([store.ocr.showPanel, store.ocr.lite]).toEqual([true, false]);
    expect(native.commands('ocr_extract_text')).toHaveLength(1);
  });

  it('without AVX2 the button is blocked and nothing is sent', async () => {
    const { native, seen, ocr } = setup({}, { aiSupported: false });
    await ocr.run(false);
    expect(seen.blocked).toEqual(['提取文字']);
    expect(native.commands('ocr_extract_text')).toEqual([]);
  });

  it('recognised text stays out of the log on a parse failure', async () => {
    const { seen, ocr } = setup({ ocr_extract_text: () => { throw new Error('解析 OCR JSON 失败: x，JSON内容: {"text":"secret"}'); } });
    await ocr.run(false);
    expect(seen.logs.join('\n')).not.toContain('secret');
  });

  // Every request waits for the test; its answer names the region it was sent for.
  function deferred() {
    let region = { x: 10, y: 20, w: 200, h: 100 };
    const waiting: Array<() => void> = [];
    const { native, store, seen, ocr } = setup({
      ocr_extract_text: (a) => new Promise((r) => waiting.push(() => r({ img_w: 200, img_h: 100, lines: [{ text: String(a.pngBase64), x: 0, y: 0, w: 100, h: 40 }] }))),
    }, { region: () => region, exportPng: (r) => `AT_${r.x}` });
    const flush = async () => { for (let i = 0; i < 10; i++) await Promise.resolve(); };
    const answerAll = async () => { while (waiting.length > 0) { waiting.shift()!(); await flush(); } };
    return { native, store, seen, ocr, flush, answerAll, move: (x: number) => { region = { ...region, x }; } };
  }

  it.each([
    ['moved again', true, false, ['AT_10', 'AT_300', 'AT_600'], 'AT_600', [true, false]],
    ['extract button', false, true, ['AT_10', 'AT_300'], 'AT_300', [false, true]],
    ['moved again and extract button', true, true, ['AT_10', 'AT_300', 'AT_600'], 'AT_600', [false, true]],
  ])('during an automatic re-run, %s: the answer shown is the current region\'s, in the view asked for', async (_name, moveAgain, button, sent, shown, view) => {
    const t = deferred();
    const first = t.ocr.run(true);
    await t.answerAll();
    await first;
    t.move(300);
    const rerun = t.ocr.run(true);
    await t.flush();
    if (moveAgain) {
      t.move(600);
      await t.ocr.run(true);
    }
    if (button) {
      await t.ocr.run(false);
      // The panel waits for the answer instead of showing the lines of the region left.
      expect([t.store.ocr.showPanel, t.store.ocr.processing]).toEqual([true, true]);
    }
    await t.answerAll();
    await rerun;
    expect(t.native.commands('ocr_extract_text').map((c) => c.pngBase64)).toEqual(sent);
    expect(t.store.ocr.lines.map((l) => l.text)).toEqual([shown]);
    expect(t.store.ocr.sel.x).toBe(Number(shown.slice(3)));
    expect([t.store.ocr.lite, t.store.ocr.showPanel]).toEqual(view);
    expect(t.store.ocr.processing).toBe(false);
  });

  // Before the first automatic answer there is no light result, so a move asks for nothing:
  // the answer itself must notice that the region it was read for has been left.
  it.each([
    ['alone', false, [true, false]],
    ['and the extract button', true, [false, true]],
  ])('a region moved during the first automatic run is read again, %s', async (_name, button, view) => {
    const t = deferred();
    const first = t.ocr.run(true);
    await t.flush();
    t.move(300);
    if (button) await t.ocr.run(false);
    await t.answerAll();
    await first;
    expect(t.native.commands('ocr_extract_text').map((c) => c.pngBase64)).toEqual(['AT_10', 'AT_300']);
    expect(t.store.ocr.lines.map((l) => l.text)).toEqual(['AT_300']);
    expect(t.store.ocr.sel.x).toBe(300);
    expect([t.store.ocr.lite, t.store.ocr.showPanel]).toEqual(view);
  });
});
