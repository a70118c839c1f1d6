import { afterEach, describe, expect, it, vi } from 'vitest';
import { deliver, emitAll, invoke, listen, op, setRawTransport, setTransport, type BridgeMessage } from './bridge';

afterEach(() => {
  setTransport(null);
  setRawTransport(null);
});

describe('invoke', () => {
  it('sends the name and camelCase arguments and parses the JSON answer', async () => {
    const sent: BridgeMessage[] = [];
    setTransport(async (m) => {
      sent.push(m);
      return '{"capture_id":3}';
    });
    await expect(invoke('show_annotator', { captureId: 3 })).resolves.toEqual({ capture_id: 3 });
    expect(sent).toEqual([{ kind: 'invoke', cmd: 'show_annotator', args: { captureId: 3 } }]);
  });

  it('answers null for an empty reply and rejects with the native text', async () => {
    setTransport(async (m) => {
      if (m.kind === 'invoke' && m.cmd === 'bad') throw new Error('Command bad not found');
      return '';
    });
    await expect(invoke('hide_annotator')).resolves.toBeNull();
    await expect(invoke('bad')).rejects.toThrow('Command bad not found');
  });

  it('sends raw bytes with their headers through the raw transport, not as JSON', async () => {
    const raw: [string, number[], Record<string, string>][] = [];
    setTransport(async () => {
      throw new Error('JSON transport used');
    });
    setRawTransport(async (cmd, body, headers) => {
      raw.push([cmd, [...body], headers]);
      return '"/tmp/pending.png"';
    });
    const pixels = new Uint8ClampedArray([1, 2, 3, 4, 5, 6, 7, 8]);
    await invoke('set_clipboard_image_raw', pixels.subarray(4), { 'x-img-w': '1', 'x-img-h': '1' });
    await expect(invoke('save_pending_capture', new Uint8Array([9]).buffer)).resolves.toBe('/tmp/pending.png');
    expect(raw).toEqual([
      ['set_clipboard_image_raw', [5, 6, 7, 8], { 'x-img-w': '1', 'x-img-h': '1' }],
      ['save_pending_capture', [9], {}],
    ]);
  });
});

describe('events', () => {
  it('delivers payloads to every listener of the name until it is removed', () => {
    const got: unknown[] = [];
    const stop = listen<{ size: number }>('ui-font-changed', (p) => got.push(p.size));
    listen('other', () => got.push('wrong'));
    deliver('ui-font-changed', '{"family":"Noto Sans","size":15}');
    stop();
    deliver('ui-font-changed', '{"size":16}');
    deliver('nobody-listens', 'null');
    expect(got).toEqual([15]);
  });

  it('a failing listener does not keep the others from the event', () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    const got: unknown[] = [];
    listen('language-changed', () => {
      throw new Error('boom');
    });
    listen('language-changed', (p) => got.push(p));
    deliver('language-changed', '"ja"');
    expect(got).toEqual(['ja']);
    expect(quiet).toHaveBeenCalledTimes(1);
    quiet.mockRestore();
  });

  it('emitAll and op go to the shell as operations', async () => {
    const sent: BridgeMessage[] = [];
    setTransport(async (m) => {
      sent.push(m);
      return m.kind === 'op' && m.op === 'window.label' ? '"pin-2"' : '';
    });
    await emitAll('ui-theme-changed', 'dark');
    await expect(op('window.label')).resolves.toBe('pin-2');
    expect(sent).toEqual([
      { kind: 'op', op: 'event.emit', args: { event: 'ui-theme-changed', payload: 'dark' } },
      { kind: 'op', op: 'window.label', args: {} },
    ]);
  });
});
