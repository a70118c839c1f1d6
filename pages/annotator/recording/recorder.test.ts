import { beforeEach, describe, expect, it, vi } from 'vitest';

import { createAnnotatorStore, type AnnotatorStore } from '../../shared/store/annotator-store';
import { Recorder, type RecorderHost } from './recorder';

type Call = [string, Record<string, unknown> | undefined];

// A host whose commands answer from a table (a function of the arguments, or an Error to throw)
// and whose timers run when the test says so.
function harness(answers: Record<string, unknown> = {}) {
  const store: AnnotatorStore = createAnnotatorStore();
  store.monitors = [{ left: 0, top: 0, width: 1920, height: 1080 }];
  const calls: Call[] = [];
  const stored = new Map<string, string>();
  const dialogs: string[] = [];
  const toasts: string[] = [];
  let clock = 0;
  let timers: Array<{ fn: () => void; at: number; id: number }> = [];
  let nextId = 1;
  const host: RecorderHost = {
    store,
    call: (async (cmd: string, args?: Record<string, unknown>) => {
      calls.push([cmd, args]);
      const a = answers[cmd];
      const v = typeof a === 'function' ? (a as (x: unknown) => unknown)(args) : a;
      if (v instanceof Error) throw v;
      return v ?? null;
    }) as RecorderHost['call'],
    t: (key, args) => (args ? `${key} ${JSON.stringify(args)}` : key),
    log: () => undefined,
    readStored: (k) => stored.get(k) ?? null,
    writeStored: (k, v) => void stored.set(k, v),
    now: () => clock,
    setTimer: (fn, ms) => {
      const id = nextId++;
      timers.push({ fn, at: clock + ms, id });
      return id as unknown as ReturnType<typeof setTimeout>;
    },
    clearTimer: (t) => { timers = timers.filter((x) => x.id !== (t as unknown as number)); },
    settle: async () => undefined,
    origin: () => ({ x: 100, y: 0 }),
    scale: () => 2,
    viewport: () => ({ width: 1920, height: 1080 }),
    lastPointer: () => ({ x: 10, y: 10 }),
    showArmedFrame: vi.fn(),
    shadeAround: vi.fn(),
    shadeAll: vi.fn(),
    liveDesktop: vi.fn(),
    clearSelection: vi.fn(),
    recBarRect: () => ({ x: 780, y: 8, w: 360, h: 56 }),
    recCardRect: () => ({ x: 800, y: 400, w: 320, h: 300 }),
    messageDialog: async (m) => void dialogs.push(m),
    saveDialog: async () => '/home/u/Videos/holiday.mp4',
    showToast: (t) => void toasts.push(t),
    finishCapture: vi.fn(),
    clock: () => new Date(2026, 0, 2, 3, 4, 5),
  };
  // Runs the timers due within `ms`, in order, letting awaited work settle between them.
  const advance = async (ms: number) => {
    const end = clock + ms;
    for (;;) {
      await new Promise((r) => setTimeout(r, 0));
      const due = timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      timers = timers.filter((t) => t !== due);
      clock = due.at;
      due.fn();
    }
    clock = end;
    await new Promise((r) => setTimeout(r, 0));
  };
  const names = () => calls.map((c) => c[0]).filter((n) => n !== 'bump_usage' && n !== 'list_audio_devices');
  return { store, host, calls, stored, dialogs, toasts, advance, names, rec: new Recorder(host) };
}

const region = { x: 10, y: 20, w: 300, h: 200 };

async function armAndStart(h: ReturnType<typeof harness>, tab: 'rec' | 'gif' = 'rec') {
  h.store.tab = tab;
  h.rec.arm(region);
  const started = h.rec.start();
  await h.advance(3000);
  await started;
}

describe('starting a recording', () => {
  it('counts down three seconds, then leaves the overlay click-through and starts the encoder', async () => {
    const h = harness();
    h.store.curMicDev = 'mic1';
    h.store.curSysDev = 'spk1';
    h.store.tab = 'rec';
    h.rec.arm(region);
    const started = h.rec.start();
    await h.advance(2000);
    expect(h.store.countdown).toBe(1);
    expect(h.names()).toEqual([]);
    await h.advance(1000);
    await started;
    expect(h.names()).toEqual(['enter_record_overlay', 'start_record']);
    // The hit area takes the mouse; the recorded region's frame and the bar without its margin
    // stay drawn (14 px a side at scale 2).
    const enter = h.calls.find((c) => c[0] === 'enter_record_overlay')![1] as { x: number; y: number; w: number; h: number; frame: number[]; shown: number[] };
    expect(enter.frame).toEqual([120, 40, 600, 400]);
    expect(enter.shown).toEqual([enter.x + 28, enter.y + 28, enter.w - 56, enter.h - 56]);
    expect(h.calls.find((c) => c[0] === 'start_record')![1]).toEqual({
      mic: true, spk: true, micId: 'mic1', spkId: 'spk1', region: [120, 40, 600, 400], quality: 'hd', format: 'mp4', gif: false, fps: 30,
    });
    expect(h.store.recording).toBe(true);
    expect(h.store.recPhase).toBe('recording');
    expect(h.calls).toContainEqual(['bump_usage', { key: 'feature.record_video' }]);
  });

  it('records a GIF without any sound whatever the toggles say', async () => {
    const h = harness();
    h.store.curMicDev = 'mic1';
    await armAndStart(h, 'gif');
    const args = h.calls.find((c) => c[0] === 'start_record')![1]!;
    expect([args.mic, args.spk, args.micId, args.spkId, args.gif, args.fps]).toEqual([false, false, '', '', true, 15]);
  });

  it('goes back to a shaded overlay and shows the error when the encoder does not start', async () => {
    const h = harness({ start_record: new Error('ffmpeg 退出') });
    await armAndStart(h);
    expect(h.store.recording).toBe(false);
    expect(h.store.recPhase).toBe('idle');
    expect(h.names()).toEqual(['enter_record_overlay', 'start_record', 'leave_record_overlay']);
    expect(h.host.shadeAll).toHaveBeenCalled();
    expect(h.dialogs).toEqual(['dlg.recStartFail {"msg":"ffmpeg 退出"}']);
  });

  // The bar shows before the encoder runs, so its stop (or Escape) can come in that gap.
  it.each([
    { discard: true, after: ['leave_record_overlay'] },
    { discard: false, after: ['leave_record_overlay', 'save_recording_default', 'probe_recording'] },
  ])('stops what it started when the stop comes before the encoder runs (discard $discard)', async ({ discard, after }) => {
    // The native recorder: start fills it, stop empties it, a stop of nothing fails.
    let active = false;
    const h = harness({
      start_record: () => { active = true; return ''; },
      stop_record: () => { if (!active) return new Error('当前没有进行中的录制'); active = false; return '/tmp/p/rec.mp4'; },
      save_recording_default: '/v/rec.mp4',
    });
    let settled: (() => void) | null = null;
    h.host.settle = () => new Promise<void>((r) => { settled = r; });
    h.store.tab = 'rec';
    h.rec.arm(region);
    const started = h.rec.start();
    await h.advance(3000);
    expect(settled).not.toBeNull(); // waiting before the overlay mode, the bar already shown
    const stopped = h.rec.stop(discard);
    settled!();
    await started;
    await stopped;
    expect(active).toBe(false);
    expect(h.names()).toEqual(['enter_record_overlay', 'start_record', 'stop_record', ...after]);
    expect(h.calls.find((c) => c[0] === 'stop_record')![1]).toEqual({ discard });
    expect(h.dialogs).toEqual([]);
    expect([h.store.recording, h.store.recPhase]).toEqual([false, 'idle']);
    if (discard) expect(h.host.finishCapture).toHaveBeenCalled();
    else expect(h.store.recSave).toMatchObject({ show: true, path: '/v/rec.mp4' });
    // No timer is left behind, and a later recording starts.
    await h.advance(1000);
    expect(h.store.recTime).toBe('00:00:00');
    h.rec.arm(region);
    const again = h.rec.start();
    await h.advance(3000);
    settled!();
    await again;
    expect([active, h.store.recording]).toEqual([true, true]);
  });
});

describe('while recording', () => {
  it('pauses the encoder and the timer together', async () => {
    const h = harness();
    await armAndStart(h);
    await h.advance(5000);
    expect(h.store.recTime).toBe('00:00:05');
    await h.rec.togglePause();
    await h.advance(10_000);
    expect(h.store.recTime).toBe('00:00:05');
    await h.rec.togglePause();
    await h.advance(2000);
    expect(h.store.recTime).toBe('00:00:07');
    expect(h.calls.filter((c) => c[0] === 'set_record_paused').map((c) => c[1])).toEqual([{ paused: true }, { paused: false }]);
  });

  it('drops a second click while the pause is on its way', async () => {
    const answers: Array<() => void> = [];
    const h = harness({ set_record_paused: () => new Promise((r) => { answers.push(() => r(null)); }) });
    await armAndStart(h);
    await h.advance(10_000);
    const clicks = [h.rec.togglePause(), h.rec.togglePause()];
    await h.advance(0);
    answers.splice(0).forEach((a) => a());
    await Promise.all(clicks);
    await h.advance(5000);
    expect([h.store.recPaused, h.store.recTime]).toEqual([true, '00:00:10']);
    // The next click, once the pause has answered, resumes.
    const resumed = h.rec.togglePause();
    answers.splice(0).forEach((a) => a());
    await resumed;
    await h.advance(2000);
    expect([h.store.recPaused, h.store.recTime]).toEqual([false, '00:00:12']);
    expect(h.calls.filter((c) => c[0] === 'set_record_paused').map((c) => c[1])).toEqual([{ paused: true }, { paused: false }]);
  });

  it('keeps the page state when the encoder refuses to pause', async () => {
    const h = harness({ set_record_paused: new Error('未在录制') });
    await armAndStart(h);
    await h.rec.togglePause();
    expect(h.store.recPaused).toBe(false);
    expect(h.toasts).toEqual(['未在录制']);
  });

  it('mutes a running recording source', async () => {
    const h = harness();
    await armAndStart(h);
    await h.rec.toggleAudio('spk');
    expect(h.store.spkOn).toBe(false);
    expect(h.calls.find((c) => c[0] === 'set_record_audio')![1]).toEqual({ spk: false });
  });
});

describe('stopping', () => {
  it('moves the file to the recordings folder, shows the card and fills it from the probe', async () => {
    const h = harness({
      stop_record: '/tmp/p/rec.mp4',
      save_recording_default: '/home/u/Videos/Vantrix_20260102_030405.mp4',
      probe_recording: { width: 600, height: 400, durationMs: 4000, sizeBytes: 2048, fps: 30, cover: 'data:image/png;base64,AA' },
    });
    await armAndStart(h);
    await h.rec.stop(false);
    expect(h.names()).toEqual(['enter_record_overlay', 'start_record', 'stop_record', 'leave_record_overlay', 'save_recording_default', 'probe_recording']);
    expect(h.store.recSave).toMatchObject({
      show: true, saved: true, ext: 'mp4', path: '/home/u/Videos/Vantrix_20260102_030405.mp4', width: 600, durationMs: 4000, fps: 30,
      center: { x: 960, y: 540 },
    });
  });

  it('keeps the temporary file when the move fails', async () => {
    const h = harness({ stop_record: '/tmp/p/rec.gif', save_recording_default: new Error('磁盘已满') });
    await armAndStart(h, 'gif');
    await h.rec.stop(false);
    expect(h.store.recSave).toMatchObject({ show: true, saved: false, path: '/tmp/p/rec.gif', ext: 'gif' });
  });

  it('discards with a toast and ends the capture', async () => {
    const h = harness();
    await armAndStart(h);
    await h.rec.stop(true);
    expect(h.calls.find((c) => c[0] === 'stop_record')![1]).toEqual({ discard: true });
    expect(h.toasts).toEqual(['toast.recDiscarded']);
    expect(h.host.finishCapture).toHaveBeenCalled();
    expect(h.store.recSave.show).toBe(false);
  });

  it('ends the capture and says why when the stop fails', async () => {
    const h = harness({ stop_record: new Error('文件不可播放') });
    await armAndStart(h);
    await h.rec.stop(false);
    expect(h.dialogs).toEqual(['dlg.recStopFail {"msg":"文件不可播放"}']);
    expect(h.host.finishCapture).toHaveBeenCalled();
  });

  it('ends the recording with the encoder\'s reason when the encoder ended on its own', async () => {
    const failure = '录制失败: Cannot get the image data；录制内容保留在: /run/v/Vantrix-rec-1.mp4';
    const h = harness({ stop_record: new Error(failure) });
    await armAndStart(h);
    await h.advance(1000);
    await h.rec.encoderEnded();
    expect(h.names()).toEqual(['enter_record_overlay', 'start_record', 'stop_record', 'leave_record_overlay']);
    expect(h.calls.find((c) => c[0] === 'stop_record')![1]).toEqual({ discard: false });
    expect(h.store.recording).toBe(false);
    expect(h.store.recPhase).toBe('idle');
    expect(h.dialogs).toEqual([failure]);
    expect(h.host.finishCapture).toHaveBeenCalled();
    const shown = h.store.recTime;
    await h.advance(2000);
    expect(h.store.recTime).toBe(shown);
    // Told again, or after the user's own stop: nothing more to end.
    await h.rec.encoderEnded();
    expect(h.names().filter((n) => n === 'stop_record')).toHaveLength(1);
  });
});

describe('the result card', () => {
  async function card(answers: Record<string, unknown>, saved = true) {
    const h = harness({ stop_record: '/tmp/p/rec.mp4', save_recording_default: saved ? '/v/rec.mp4' : new Error('x'), ...answers });
    await armAndStart(h);
    await h.rec.stop(false);
    h.calls.length = 0;
    return h;
  }

  it('refuses an illegal name without asking the native side', async () => {
    const h = await card({});
    expect(await h.rec.rename('a:b')).toEqual({ ok: false });
    expect(h.names()).toEqual([]);
    expect(h.dialogs[0]).toContain('recsave.illegalName');
  });

  it('renames trimmed, keeps the card on the new path and gives only the card the mouse again', async () => {
    const h = await card({ rename_recording: (a: { newStem: string }) => `/v/${a.newStem}.mp4` });
    expect(await h.rec.rename('clip ')).toEqual({ ok: true });
    expect(h.calls[0]).toEqual(['rename_recording', { src: '/v/rec.mp4', newStem: 'clip' }]);
    expect(h.store.recSave.path).toBe('/v/clip.mp4');
    expect(h.names()).toEqual(['rename_recording', 'enter_record_overlay']);
  });

  it('copies a saved recording and moves an unsaved one on save as, and reports whether the name was the user\'s', async () => {
    const saved = await card({ save_recording_copy: '/home/u/Videos/holiday.mp4' });
    await saved.rec.saveAs();
    expect(saved.names()).toEqual(['save_recording_copy', 'track_save', 'leave_record_overlay']);
    expect(saved.calls.find((c) => c[0] === 'track_save')![1]).toMatchObject({ customized: true, kind: 'recording', ext: 'mp4' });

    const temp = await card({ save_recording_as: '/home/u/Videos/holiday.mp4' }, false);
    await temp.rec.saveAs();
    // Moved away: closing the card must not delete the file at its old place.
    expect(temp.names()).toEqual(['save_recording_as', 'track_save', 'leave_record_overlay']);
  });

  it('deletes the temporary file when an unsaved card closes, and keeps a saved one', async () => {
    const temp = await card({}, false);
    await temp.rec.closeCard();
    expect(temp.names()).toEqual(['delete_tmp_recording', 'leave_record_overlay']);
    const saved = await card({});
    await saved.rec.closeCard();
    expect(saved.names()).toEqual(['leave_record_overlay']);
  });

  it('stays open with a toast when the folder cannot be shown', async () => {
    const h = await card({ reveal_in_folder: new Error('没有文件管理器') });
    await h.rec.reveal();
    expect(h.store.recSave.show).toBe(true);
    expect(h.toasts.at(-1)).toBe('toast.openFail {"err":"没有文件管理器"}');
  });
});

describe('tabs, devices and preferences', () => {
  let h: ReturnType<typeof harness>;
  beforeEach(() => {
    h = harness({
      list_audio_devices: [
        { id: 's1', name: 'Speakers', kind: 'speaker', is_default: true },
        { id: 'm1', name: 'Mic', kind: 'microphone', is_default: false },
        { id: 'm2', name: 'Headset', kind: 'microphone', is_default: true },
      ],
    });
  });

  it('opens the video tab for a remembered GIF tab and polls the devices there', async () => {
    h.stored.set('vantrix.lastTab', 'gif');
    h.rec.reset();
    expect(h.store.tab).toBe('rec');
    await h.advance(0);
    expect([h.store.curSysDev, h.store.curMicDev]).toEqual(['s1', 'm2']);
    const before = h.calls.filter((c) => c[0] === 'list_audio_devices').length;
    await h.advance(3100);
    expect(h.calls.filter((c) => c[0] === 'list_audio_devices').length).toBe(before + 2);
    h.rec.switchTab('shot');
    await h.advance(5000);
    expect(h.calls.filter((c) => c[0] === 'list_audio_devices').length).toBe(before + 2);
  });

  it.each(['rec', 'gif', 'qrcode'])('opens a capture-and-copy capture on the screenshot tab over a remembered %s tab', async (tab) => {
    h.stored.set('vantrix.lastTab', tab);
    h.rec.reset();
    const remembered = h.store.tab;
    expect(remembered).not.toBe('shot');
    if (remembered === 'rec') h.rec.arm(region);
    h.rec.reset(true);
    expect([h.store.tab, h.store.recPhase, h.store.recRegion]).toEqual(['shot', 'idle', null]);
    expect(h.stored.get('vantrix.lastTab')).toBe(remembered);
    const before = h.calls.filter((c) => c[0] === 'list_audio_devices').length;
    await h.advance(5000);
    expect(h.calls.filter((c) => c[0] === 'list_audio_devices').length).toBe(before);
    // The next ordinary capture opens on the remembered tab again.
    h.rec.reset();
    expect(h.store.tab).toBe(remembered);
  });

  it('drops an armed region when the tab changes', () => {
    h.store.tab = 'rec';
    h.rec.arm(region);
    h.rec.switchTab('shot');
    expect([h.store.recPhase, h.store.recRegion]).toEqual(['idle', null]);
    expect(h.host.clearSelection).toHaveBeenCalled();
  });

  it('reads only valid stored preferences', () => {
    h.stored.set('vantrix.recQuality', 'uhd');
    h.stored.set('vantrix.recFps', '45');
    h.stored.set('vantrix.recFormat', 'avi');
    h.rec.loadPrefs();
    expect([h.store.recQuality, h.store.recFps, h.store.recFormat]).toEqual(['uhd', 30, 'mp4']);
  });
});
