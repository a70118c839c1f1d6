import { describe, expect, it } from 'vitest';

import type { Rect } from '../annotation/types';
import { createOutputs, type OutputHost } from './outputs';
import type { SaveConfig } from './save-config';

// A rendered region as far as the outputs touch it.
function fakeCanvas(w = 3, h = 2): HTMLCanvasElement {
  const data = new Uint8ClampedArray(w * h * 4).fill(7);
  return {
    width: w,
    height: h,
    getContext: () => ({ getImageData: () => ({ data }) }),
    toDataURL: () => 'data:image/png;base64,UE5H',
  } as unknown as HTMLCanvasElement;
}

interface Recorder {
  events: string[];
  calls: Array<[string, Record<string, unknown>]>;
  raw: Array<[string, Record<string, string>, number]>;
  files: Record<string, string>;
}

function setup(mode: 'screenshot' | 'editor', opts: { config?: Partial<SaveConfig> | 'fails'; clipboardFails?: string; exportFails?: boolean; chosen?: string | null; pinFails?: string } = {}) {
  const rec: Recorder = { events: [], calls: [], raw: [], files: {} };
  const selection: Rect = { x: 10, y: 20, w: 30, h: 40 };
  const host: OutputHost = {
    mode,
    call: (async (cmd: string, args: Record<string, unknown> = {}) => {
      rec.calls.push([cmd, args]);
      rec.events.push(cmd);
      if (cmd === 'get_save_config') {
        if (opts.config === 'fails') throw new Error('no');
        return { quality: -1, name_template: 'Vantrix_$yyyy$.png', remember_ext: true, quick_dir: '/q/', quick_notify: true, auto_enabled: false, auto_dir: '/a', ...(opts.config ?? {}) };
      }
      if (cmd === 'pin_image' && opts.pinFails) throw new Error(opts.pinFails);
      return null;
    }) as OutputHost['call'],
    raw: async (cmd, body, headers) => {
      rec.events.push(cmd);
      rec.raw.push([cmd, headers, (body as Uint8Array).length]);
      if (cmd === 'set_clipboard_image_raw' && opts.clipboardFails) throw new Error(opts.clipboardFails);
      return '/tmp/pending.png';
    },
    shell: {
      saveDialog: async () => {
        rec.events.push('dialog.save');
        return opts.chosen === undefined ? '/home/u/shot.JPG' : opts.chosen;
      },
      messageDialog: async (text, title) => {
        rec.events.push(`dialog.message:${title}:${text}`);
      },
      writeFile: async (path, bytes) => {
        rec.events.push(`write:${path}`);
        rec.files[path] = new TextDecoder().decode(bytes);
      },
      writeNewFile: async (path, bytes) => {
        let target = path;
        for (let n = 1; target in rec.files; n++) target = path.replace(/(\.[^./]+)?$/, (ext) => `_${n}${ext}`);
        rec.events.push(`writeNew:${target}`);
        rec.files[target] = new TextDecoder().decode(bytes);
        return target;
      },
    },
    t: (key, params) => (params ? `${key}(${Object.values(params).join(',')})` : key),
    exportCanvas: () => {
      if (opts.exportFails) throw new Error('没有可导出的选区');
      rec.events.push('export');
      return fakeCanvas();
    },
    exportDataUrl: () => 'data:image/png;base64,QUJD',
    selection: () => selection,
    pixelRatio: () => 1.5,
    origin: () => ({ x: -1920, y: 0 }),
    finishCapture: () => void rec.events.push('finish'),
    leaveAiErase: () => void rec.events.push('leaveAiErase'),
    quickSaveTarget: () => selection,
    recording: () => false,
    hasPicture: () => true,
    showToast: (text, kind) => void rec.events.push(`toast:${kind ?? 'info'}:${text}`),
    encode: (_canvas, ext, quality) => new TextEncoder().encode(`${ext}@${quality ?? ''}`),
  };
  return { rec, host, outputs: createOutputs(host) };
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const args = (rec: Recorder, cmd: string) => rec.calls.filter(([c]) => c === cmd).map(([, a]) => a);

describe('copy', () => {
  it('ends the capture first, then hands the raw pixels to the clipboard and saves automatically', async () => {
    const { rec, outputs } = setup('screenshot', { config: { auto_enabled: true, auto_dir: '/auto' } });
    await outputs.copySelection();
    await settle();
    await settle();
    expect(rec.events.indexOf('finish')).toBeLessThan(rec.events.indexOf('set_clipboard_image_raw'));
    expect(rec.raw[0]).toEqual(['set_clipboard_image_raw', { 'x-img-w': '3', 'x-img-h': '2' }, 24]);
    expect(args(rec, 'bump_usage')).toEqual([{ key: 'feature.copy' }]);
    expect(Object.keys(rec.files)).toEqual([expect.stringMatching(/^\/auto\/Vantrix_\d{4}\.png$/)]);
    expect(args(rec, 'notify_saved')).toEqual([{ ok: true, path: Object.keys(rec.files)[0], error: '' }]);
    expect(rec.events.some((e) => e.startsWith('toast:'))).toBe(false);
  });

  it('reports a failed clipboard write and still saves automatically', async () => {
    const { rec, outputs } = setup('screenshot', { clipboardFails: '打开剪贴板失败: busy', config: { auto_enabled: true, quick_notify: false } });
    await outputs.copySelection();
    await settle();
    await settle();
    expect(args(rec, 'notify_saved')).toEqual([{ ok: false, path: '', error: '复制到剪贴板失败: 打开剪贴板失败: busy' }]);
    expect(args(rec, 'bump_usage')).toEqual([]);
    expect(Object.keys(rec.files)).toHaveLength(1);
  });

  it('in the editor confirms with a toast, or shows the failure, and never ends anything', async () => {
    const ok = setup('editor');
    await ok.outputs.copySelection();
    await settle();
    expect(ok.rec.events).toContain('toast:success:toast.copiedToClipboard');
    expect(ok.rec.events).not.toContain('finish');

    const bad = setup('editor', { clipboardFails: 'busy' });
    await bad.outputs.copySelection();
    await settle();
    expect(bad.rec.events).toContain('dialog.message:dlg.errorTitle:dlg.copyFail(busy)');
    expect(bad.rec.events.some((e) => e.startsWith('toast:'))).toBe(false);
    expect(args(bad.rec, 'notify_saved')).toEqual([]);
  });

  it('leaves the capture open when the render fails', async () => {
    const { rec, outputs } = setup('screenshot', { exportFails: true });
    await outputs.copySelection();
    expect(rec.events).toEqual(['dialog.message:dlg.errorTitle:dlg.copyFail(没有可导出的选区)']);
  });

  it('hands the editor a pending capture when asked to', async () => {
    const { rec, outputs } = setup('screenshot');
    await outputs.copySelection({ openEditor: true });
    for (let i = 0; i < 4; i++) await settle();
    expect(rec.raw.map(([c]) => c)).toEqual(['set_clipboard_image_raw', 'save_pending_capture']);
    expect(args(rec, 'notify_edit_capture')).toEqual([
      { path: '/tmp/pending.png', title: 'captureDoneNotify.title', body: 'captureDoneNotify.body', button: 'captureDoneNotify.button' },
    ]);
  });
});

describe('save as', () => {
  it('encodes by the chosen extension and keeps the chosen name', async () => {
    const { rec, outputs } = setup('screenshot', { config: { quality: 80 } });
    await outputs.saveAs();
    expect(rec.files).toEqual({ '/home/u/shot.JPG': 'jpg@80' });
    expect(rec.events.indexOf('dialog.save')).toBeLessThan(rec.events.indexOf('finish'));
    expect(args(rec, 'remember_save_ext')).toEqual([{ ext: 'jpg' }]);
    expect(args(rec, 'track_save')).toEqual([{ destPath: '/home/u/shot.JPG', ext: 'jpg', customized: true, kind: 'screenshot' }]);
    expect(args(rec, 'notify_saved')).toEqual([]); // a good save-as raises no notification
  });

  it.each([
    ['a default name is not customised', '/p/Vantrix_1.png', { '/p/Vantrix_1.png': 'png@-1' }],
    ['a name without extension takes the template\'s format', '/p/shot', { '/p/shot': 'png@-1' }],
    ['a format that cannot be written becomes PNG in name and bytes', '/p/anim.gif', { '/p/anim.png': 'png@-1' }],
  ])('%s', async (_what, chosen, files) => {
    const { rec, outputs } = setup('screenshot', { chosen });
    await outputs.saveAs();
    expect(rec.files).toEqual(files);
  });

  it('does nothing when the dialog is cancelled', async () => {
    const { rec, outputs } = setup('screenshot', { chosen: null });
    await outputs.saveAs();
    expect(rec.events).toEqual(['get_save_config', 'dialog.save']);
  });
});

describe('folder saves', () => {
  it('quick save twice in one second gives two files, announced', async () => {
    const { rec, outputs } = setup('screenshot', { config: { name_template: 'shot_$yyyy$.png' } });
    await outputs.quickSave();
    await outputs.quickSave();
    await settle();
    const names = Object.keys(rec.files);
    expect(names).toHaveLength(2);
    expect(names[0]).toMatch(/^\/q\/shot_\d{4}\.png$/); // the folder's trailing "/" is not doubled
    expect(names[1]).toBe(names[0].replace('.png', '_1.png'));
    expect(args(rec, 'notify_saved').map((a) => a.path)).toEqual(names);
  });

  it('quick save ends the capture with the key, before any round trip', async () => {
    const { rec, outputs } = setup('screenshot');
    const saved = outputs.quickSave();
    expect(rec.events).toEqual(['export', 'finish', 'get_save_config']);
    await saved;
    await settle();
    expect(Object.keys(rec.files)).toHaveLength(1);
  });

  it('writes what the template names, in a format the bytes really have', async () => {
    const { rec, outputs } = setup('screenshot', { config: { name_template: 'clip_$yyyy$.gif', quick_dir: '/q' } });
    await outputs.quickSave();
    await settle();
    expect(rec.files).toEqual({ [Object.keys(rec.files)[0]]: 'png@-1' });
    expect(Object.keys(rec.files)[0]).toMatch(/^\/q\/clip_\d{4}\.png$/);
  });

  it('without a configuration writes the default name into the working folder', async () => {
    const { rec, outputs } = setup('screenshot', { config: 'fails' });
    await outputs.quickSave();
    await settle();
    expect(Object.keys(rec.files)).toEqual([expect.stringMatching(/^Vantrix_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.png$/)]);
  });

  it('reports a failed folder save, with a dialog unless silent', async () => {
    const { rec, host, outputs } = setup('screenshot');
    host.shell.writeNewFile = async () => {
      throw new Error('写入文件失败: No space left on device');
    };
    expect(await outputs.saveToFolder(fakeCanvas(), '/x')).toBe(false);
    expect(args(rec, 'notify_saved')).toEqual([{ ok: false, path: '', error: '写入文件失败: No space left on device' }]);
    expect(rec.events).toContain('dialog.message:dlg.errorTitle:dlg.saveFail(写入文件失败: No space left on device)');
    rec.events.length = 0;
    expect(await outputs.saveToFolder(fakeCanvas(), '/x', { silentErr: true })).toBe(false);
    expect(rec.events.some((e) => e.startsWith('dialog.message'))).toBe(false);
  });

  it('quick save without a target only says so', async () => {
    const { rec, host, outputs } = setup('screenshot');
    host.quickSaveTarget = () => null;
    await outputs.quickSave();
    expect(rec.events).toEqual(['toast:info:toast.quickSaveNoRegion']);
    host.recording = () => true;
    rec.events.length = 0;
    await outputs.quickSave();
    expect(rec.events).toEqual([]);
  });
});

describe('pin', () => {
  it('sends the picture with its physical rectangle and ends the capture after', async () => {
    const { rec, outputs } = setup('screenshot');
    await outputs.pinSelection();
    // origin -1920, ratio 1.5: x 10 → -1905, y 20 → 30, 30 × 40 → 45 × 60
    expect(args(rec, 'pin_image')).toEqual([{ pngBase64: 'QUJD', physX: -1905, physY: 30, physW: 45, physH: 60 }]);
    expect(rec.events.indexOf('pin_image')).toBeLessThan(rec.events.indexOf('finish'));
    expect(rec.events[0]).toBe('leaveAiErase');
  });

  it('a second press while the first pin is on its way makes no second pin', async () => {
    const { rec, outputs } = setup('screenshot');
    await Promise.all([outputs.pinSelection(), outputs.pinSelection()]);
    expect(args(rec, 'pin_image').length).toBe(1);
    expect(rec.events.filter((e) => e === 'finish').length).toBe(1);
    // Once it is over, the next pin goes.
    await outputs.pinSelection();
    expect(args(rec, 'pin_image').length).toBe(2);
  });

  it('keeps the capture open when the pin fails', async () => {
    const { rec, outputs } = setup('screenshot', { pinFails: '创建 Pin 窗口失败: x' });
    await outputs.pinSelection();
    expect(rec.events).toContain('dialog.message:dlg.errorTitle:dlg.pinFail(创建 Pin 窗口失败: x)');
    expect(rec.events).not.toContain('finish');
  });

  it('gives a region too small to round at least one pixel', async () => {
    const { rec, outputs } = setup('editor');
    await outputs.pinSelection({ x: 0.1, y: 0.1, w: 0.2, h: 0.2 });
    expect(args(rec, 'pin_image')[0]).toMatchObject({ physX: 0, physY: 0, physW: 1, physH: 1 });
  });
});
