import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  deliver,
  emitAll,
  invoke,
  listen,
  op,
  RAW_PIECE_BYTES,
  rawOp,
  setRawTransport,
  setTransport,
  type BridgeMessage,
} from './bridge';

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
    // @ts-expect-error a name no command bears, as an outdated page might send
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

describe('big raw bodies', () => {
  interface Sent {
    name: string;
    body: Uint8Array;
    headers: Record<string, string>;
  }
  const record = (sent: Sent[], fail?: (n: number) => string | null) =>
    setRawTransport(async (name, body, headers) => {
      sent.push({ name, body: body.slice(), headers });
      const refusal = fail?.(sent.length);
      if (refusal) throw new Error(refusal);
      return sent.length === 1 ? '' : `"answer ${sent.length}"`;
    });
  const bytes = (n: number) => {
    const b = new Uint8Array(n);
    for (let i = 0; i < n; i++) b[i] = (i * 7 + (i >> 8)) & 0xff;
    return b;
  };

  it('goes as pieces with one upload id, their offsets and the whole length, in order', async () => {
    const sent: Sent[] = [];
    record(sent);
    const body = bytes(2 * RAW_PIECE_BYTES + 5);
    await expect(rawOp('fs.writeNewFile', body, { 'x-path': '%2Ftmp%2Fa.png' })).resolves.toBe('answer 3');
    expect(sent.map((s) => [s.name, s.body.length, s.headers['x-upload-offset'], s.headers['x-upload-total']])).toEqual([
      ['fs.writeNewFile', RAW_PIECE_BYTES, '0', String(body.length)],
      ['fs.writeNewFile', RAW_PIECE_BYTES, String(RAW_PIECE_BYTES), String(body.length)],
      ['fs.writeNewFile', 5, String(2 * RAW_PIECE_BYTES), String(body.length)],
    ]);
    const ids = new Set(sent.map((s) => s.headers['x-upload-id']));
    expect(ids.size).toBe(1);
    expect([...ids][0]).toMatch(/^[0-9a-z-]{1,64}$/);
    expect(sent.every((s) => s.headers['x-path'] === '%2Ftmp%2Fa.png')).toBe(true);
    const joined = new Uint8Array(body.length);
    for (const s of sent) joined.set(s.body, Number(s.headers['x-upload-offset']));
    expect(joined.every((v, i) => v === body[i])).toBe(true);
  });

  it('a body of one piece or less goes whole, without upload headers', async () => {
    const sent: Sent[] = [];
    record(sent);
    await invoke('save_pending_capture', bytes(RAW_PIECE_BYTES));
    expect(sent).toHaveLength(1);
    expect(sent[0].body.length).toBe(RAW_PIECE_BYTES);
    expect(sent[0].headers).toEqual({});
  });

  it('stops at a refused piece and rejects with its text; each body has its own id', async () => {
    const sent: Sent[] = [];
    record(sent, (n) => (n === 2 ? 'refused path' : null));
    await expect(rawOp('fs.writeFile', bytes(3 * RAW_PIECE_BYTES))).rejects.toThrow('refused path');
    expect(sent).toHaveLength(2);
    const first = sent[0].headers['x-upload-id'];
    sent.length = 0;
    record(sent);
    await invoke('set_clipboard_image_raw', bytes(RAW_PIECE_BYTES + 1), { 'x-img-w': '1', 'x-img-h': '1' });
    expect(sent.map((s) => s.headers['x-img-w'])).toEqual(['1', '1']);
    expect(sent[0].headers['x-upload-id']).not.toBe(first);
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
