import { describe, expect, it } from 'vitest';

import { fakeNative, type Answer } from '../../testing/fake-native';
import { createAnnotatorStore } from '../../store/annotator-store';
import { QrReading, type QrHost } from './qr-scan';
import type { FoundCode } from './zxing-decoder';

const code = (text: string, x: number): FoundCode => ({ text, topLeft: { x, y: 0 }, bottomRight: { x: x + 20, y: 20 } });

function setup(codes: FoundCode[], answers: Record<string, Answer> = {}, decode?: QrHost['decode']) {
  const native = fakeNative({
    set_clipboard_text: () => null, vps_track_cmd: () => null, track_event_cmd: () => null, bump_usage: () => null, ...answers,
  });
  const store = createAnnotatorStore();
  const seen = { toasts: [] as string[], finished: 0, cleared: 0 };
  const host: QrHost = {
    store, call: native.call, log: () => undefined,
    t: (key, p) => (p ? `${key}:${JSON.stringify(p)}` : key),
    decode: decode ?? (async () => codes),
    picture: () => ({ pixels: { width: 100, height: 40, data: new Uint8ClampedArray(16000) } as unknown as ImageData, dataUrl: 'data:image/png;base64,AA' }),
    panelCentre: () => ({ x: 5, y: 6 }),
    clearSelection: () => { seen.cleared++; },
    hideAidsForPanel: () => undefined,
    showToast: (t) => seen.toasts.push(t),
    errorDialog: () => undefined,
    finishCapture: () => { seen.finished++; },
    now: () => 0,
    clock: () => new Date(2026, 0, 1, 9, 8, 7),
  };
  return { native, store, seen, qr: new QrReading(host) };
}

describe('QR reading', () => {
  it('three codes: three results, none selected, all in the history; one code is selected at once', async () => {
    const { store, native, qr } = setup([code('https://a.example', 0), code('two', 40), code('three', 70)]);
    await qr.scan();
    expect(store.qr.results.map((r) => [r.text, r.isUrl])).toEqual([['https://a.example', true], ['two', false], ['three', false]]);
    expect(store.qr.results[1].center).toEqual({ xRatio: 0.5, yRatio: 0.25 });
    expect([store.qr.show, store.qr.selected]).toEqual([true, -1]);
    expect(store.qr.history.map((h) => h.text)).toEqual(['three', 'two', 'https://a.example']);
    expect(native.commands('vps_track_cmd')[0]).toMatchObject({ props: { result: 'success', qr_code_count: 3, input_px: 4000 } });

    const one = setup([code('solo', 0)]);
    await one.qr.scan();
    expect(one.store.qr.selected).toBe(0);
  });

  it('no code: toast, failure report, no panel', async () => {
    const { store, seen, native, qr } = setup([]);
    await qr.scan();
    expect(seen.toasts).toEqual(['toast.noQrFound']);
    expect(store.qr.show).toBe(false);
    expect(seen.cleared).toBe(1);
    expect(native.commands('vps_track_cmd')[0]).toMatchObject({ props: { result: 'fail', qr_code_count: 0, fail_reason: 'no_text' } });
  });

  it('copies the exact text and ends the capture; a failed copy is said and the panel stays', async () => {
    const ok = setup([code('a\nb  c', 0)]);
    await ok.qr.scan();
    expect(await ok.qr.copy('a\nb  c')).toBe(true);
    expect(ok.native.commands('set_clipboard_text')).toEqual([{ text: 'a\nb  c' }]);
    expect([ok.seen.toasts, ok.seen.finished, ok.store.qr.show]).toEqual([['toast.copied'], 1, false]);

    const bad = setup([code('x', 0)], { set_clipboard_text: () => { throw new Error('no owner'); } });
    await bad.qr.scan();
    expect(await bad.qr.copy('x')).toBe(false);
    expect([bad.seen.toasts, bad.seen.finished, bad.store.qr.show]).toEqual([['dlg.copyFail:{"msg":"no owner"}'], 0, true]);
  });

  it('the same code scanned twice is listed twice, newest first', async () => {
    const { store, qr } = setup([code('same', 0)]);
    await qr.scan();
    await qr.scan();
    expect(store.qr.history.map((h) => h.text)).toEqual(['same', 'same']);
  });

  it('a decoder that fails says so, not that there is no code', async () => {
    const { store, seen, native, qr } = setup([], {}, async () => { throw new Error('wasm failed to load'); });
    await qr.scan();
    expect(seen.toasts).toEqual(['dlg.errorTitle: wasm failed to load']);
    expect(store.qr.show).toBe(false);
    expect(native.commands('vps_track_cmd')[0]).toMatchObject({ props: { result: 'fail', qr_code_count: 0, fail_reason: 'other' } });
  });

  it('a decode ending after its capture was reset is dropped; the reset closes the panel and keeps the history', async () => {
    let release!: (c: FoundCode[]) => void;
    const late = setup([], {}, () => new Promise((r) => { release = r; }));
    const scan = late.qr.scan();
    late.qr.reset();
    release([code('https://old.example', 0)]);
    await scan;
    expect([late.store.qr.show, late.store.qr.image, late.store.qr.history, late.seen.toasts, late.seen.cleared]).toEqual([false, '', [], [], 0]);

    const open = setup([code('kept', 0)]);
    await open.qr.scan();
    open.qr.reset();
    expect([open.store.qr.show, open.store.qr.image, open.store.qr.results, open.store.qr.selected]).toEqual([false, '', [], -1]);
    expect(open.store.qr.history.map((h) => h.text)).toEqual(['kept']);
    expect(open.seen.finished).toBe(0);
  });
});
