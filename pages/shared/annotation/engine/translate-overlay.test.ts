import { describe, expect, it, vi } from 'vitest';

import type { AnnotationEngine } from './engine';
import { boxFill, failureToast, fitFontSize, regionOnStage, TranslationOverlay, type Measure } from './translate-overlay';

// Glyphs as wide as their font size, lines 1.2 sizes high, wrapping at words.
const monospace: Measure = (text, width, size) => {
  const lines: number[] = [];
  let line = 0;
  for (const word of text.split(' ')) {
    const w = word.length * size;
    const next = line === 0 ? w : line + size + w;
    if (line > 0 && next > width) {
      lines.push(line);
      line = w;
    } else {
      line = next;
    }
  }
  lines.push(line);
  return { width: Math.max(...lines), height: lines.length * size * 1.2 };
};

describe('translation overlay', () => {
  it('fits a word to the largest size whose wrapped height fits', () => {
    // "Hi" in 100 × 20: height 1.2 s ≤ 20 gives 16; the width 2 s ≤ 100.5 never binds.
    expect(fitFontSize('Hi', { w: 100, h: 20 }, monospace)).toBe(16);
    // A long word that cannot fit even at 6 is drawn at 6.
    expect(fitFontSize('x'.repeat(50), { w: 100, h: 20 }, monospace)).toBe(6);
    // Two words that fit on one line at 9 (9 × 11 = 99) but need two lines at 10 (24 high).
    expect(fitFontSize('Hello World', { w: 100, h: 20 }, monospace)).toBe(9);
    // The search starts from at least 8 even for a tiny box.
    expect(fitFontSize('a', { w: 100, h: 3 }, monospace)).toBe(6);
  });

  it('fills only a six-digit hexadecimal colour, else white', () => {
    const cases: Array<[string | undefined, string]> = [
      ['#a1B2c3', '#a1B2c3'], ['#12345', '#ffffff'], ['red', '#ffffff'], ['', '#ffffff'], [undefined, '#ffffff'],
      ['#1234567', '#ffffff'], ['1234567', '#ffffff'],
    ];
    for (const [input, want] of cases) expect(boxFill(input)).toBe(want);
  });

  it('places regions by the sent picture size, or the pixel ratio when it is missing', () => {
    const sel = { x: 100, y: 50, w: 200, h: 100 };
    expect(regionOnStage(sel, { x: 20, y: 10, w: 40, h: 20 }, 2)).toEqual({ x: 110, y: 55, w: 20, h: 10 });
    // The native side scaled a 400 × 200 selection down to 100 × 50 before sending.
    expect(regionOnStage(sel, { x: 20, y: 10, w: 40, h: 20 }, 2, 100, 50)).toEqual({ x: 140, y: 70, w: 80, h: 40 });
  });

  it('names each failure by the code in its text', () => {
    const t = (key: string, vars?: Record<string, string>) => (vars ? `${key}(${vars.msg})` : key);
    const cases: Array<[string, string]> = [
      ['TRANSLATE_LIMIT:x OCR_NO_TEXT', 'toast.translateLimit'],
      ['OCR_NO_TEXT:所选区域未识别到文字', 'toast.ocrNoText'],
      ['TRANSLATE_API_ERROR:百度错误码 52003 UNAUTHORIZED USER', 'toast.translateApiError(百度错误码 52003 UNAUTHORIZED USER)'],
      ['TRANSLATE_API_ERROR:a:b', 'toast.translateApiError(b)'],
      ['TRANSLATE_CREDENTIAL:有道未配置密钥，请到设置页填写', 'toast.translateCredential'],
      ['有道请求失败: timeout', 'toast.translateFail(有道请求失败: timeout)'],
    ];
    for (const [err, want] of cases) expect(failureToast(err, t)).toBe(want);
  });

  it.each([
    // The editor's region is the picture, moved and scaled by a zoom during the wait.
    ['editor', { x: 40, y: 30, w: 800, h: 600 }],
    // The overlay's picture stays put: a moved region is another part of it.
    ['screenshot', { x: 10, y: 20, w: 400, h: 300 }],
  ] as const)('an answer coming after the layout changed is placed, in the %s, over %o', async (mode, want) => {
    // The overlay's busy outline waits for frames that never come here.
    vi.stubGlobal('requestAnimationFrame', () => 0);
    let release!: (a: unknown) => void;
    const engine = { mode, region: { x: 10, y: 20, w: 400, h: 300 }, store: { translate: { processing: false } } };
    const tr = new TranslationOverlay({
      engine: engine as unknown as AnnotationEngine,
      call: (() => new Promise((r) => { release = r; })) as never,
      t: (k) => k, showToast: () => undefined, log: () => undefined, exportBase64: () => 'AA', leaveAiErase: () => undefined,
    });
    const show = vi.spyOn(tr, 'show').mockResolvedValue();
    const running = tr.translateRegion();
    engine.region = { x: 40, y: 30, w: 800, h: 600 };
    release({ img_w: 400, img_h: 300, regions: [] });
    await running;
    vi.unstubAllGlobals();
    expect(show.mock.calls[0][1]).toEqual(want);
  });
});
