// The outputs of a selection: copy to the clipboard, save through the dialog, save straight
// into a folder (quick and automatic save), and pin. The overlay ends the capture before the
// slow part (pixel read, encoding, writing), so the user waits only for the render; later
// failures are reported through the system notification. A pin ends the capture only once
// it exists, so a failed pin leaves the selection to try again. Nothing reports success
// that did not happen.
import type { CommandInvocation, RawBody } from '../bridge';
import type { CommandCall } from '../command';
import type { CommandName } from '../generated/commands';
import type { Point, Rect } from '../annotation/types';
import type { ShellOps } from '../shell-ops';
import { formatFileName, templateExtension } from '../store/file-name';
import { encodeImage } from './encode';
import { SAVE_FILTERS, chosenExtension, encodedExtension, isCustomizedName, joinPath, nameForFormat, templateSave } from './formats';
import { physicalRect } from './pin-rect';
import { loadSaveConfig, type SaveConfig } from './save-config';

export type RawCall = (cmd: CommandName, body: RawBody, headers: Record<string, string>) => Promise<unknown>;
export type LogLevel = 'info' | 'warn' | 'error' | 'debug';

// What the outputs need of the page around them.
export interface OutputHost {
  mode: 'screenshot' | 'editor';
  call: CommandCall;
  raw: RawCall;
  shell: ShellOps;
  t(key: string, params?: Record<string, string | number>): string;
  // The region rendered at the pixel ratio (the selection when none is given); throws.
  exportCanvas(region?: Rect): HTMLCanvasElement;
  exportDataUrl(region?: Rect): string;
  // The editor's copy: the same render, keeping the selected annotations selected.
  exportCopyCanvas?(region?: Rect): HTMLCanvasElement;
  selection(): Rect | null;
  pixelRatio(): number;
  origin(): Point;
  // The overlay's end of the capture; the editor has none.
  finishCapture(): Promise<void> | void;
  leaveAiErase(): void;
  quickSaveTarget(): Rect | null;
  recording(): boolean;
  // The editor copies only with a picture loaded.
  hasPicture(): boolean;
  showToast(text: string, kind?: 'info' | 'success'): void;
  // The encoder (the web view's, with WebP from the native side, by default).
  encode?: (canvas: HTMLCanvasElement, ext: string, quality?: number | null) => Uint8Array | Promise<Uint8Array>;
}

export interface CopyOptions {
  region?: Rect | null;
  openEditor?: boolean;
}

export interface FolderSaveOptions {
  notify?: boolean;
  silentErr?: boolean;
  cfg?: SaveConfig;
}

export interface Outputs {
  copySelection(opts?: CopyOptions): Promise<void>;
  saveAs(region?: Rect | null): Promise<void>;
  saveToFolder(canvas: HTMLCanvasElement, folder: string, opts?: FolderSaveOptions): Promise<boolean>;
  quickSave(): Promise<void>;
  pinSelection(region?: Rect | null): Promise<void>;
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));
const now = () => performance.now();
const ms = (from: number) => `${Math.round(now() - from)}ms`;

export function createOutputs(host: OutputHost): Outputs {
  const overlay = host.mode === 'screenshot';
  const encode = host.encode ?? encodeImage;

  // Fire-and-forget calls ignore their failures.
  const quiet = (...invocation: CommandInvocation) => {
    try {
      host.call(...invocation).catch(() => undefined);
    } catch {
      /* ignored */
    }
  };
  const log = (msg: string, level: LogLevel = 'info') => quiet('dbg_log', { msg, level });
  const notifySaved = (ok: boolean, path: string, error: string) => quiet('notify_saved', { ok, path, error });
  const errorDialog = (key: string, e: unknown) =>
    host.shell.messageDialog(host.t(key, { msg: message(e) }), host.t('dlg.errorTitle'), 'error').catch(() => undefined);

  async function saveToFolder(canvas: HTMLCanvasElement, folder: string, opts: FolderSaveOptions = {}): Promise<boolean> {
    const cfg = opts.cfg ?? (await loadSaveConfig(host.call));
    const { name, ext } = templateSave(cfg.name_template);
    const path = joinPath(folder, name);
    try {
      const t0 = now();
      const bytes = await encode(canvas, ext, cfg.quality);
      const t1 = now();
      // A name already taken gets a counter: a second save in the same second never
      // replaces the first.
      const written = await host.shell.writeNewFile(path, bytes);
      log(`[保存耗时] 直存 ${ext}: 编码${Math.round(t1 - t0)}ms + 写盘${ms(t1)} (${Math.round(bytes.length / 1024)}KB)`);
      quiet('track_save', { destPath: written, ext, customized: false, kind: 'screenshot' });
      if (opts.notify) notifySaved(true, written, '');
      return true;
    } catch (e) {
      notifySaved(false, '', message(e));
      if (!opts.silentErr) await errorDialog('dlg.saveFail', e);
      return false;
    }
  }

  async function copySelection(opts: CopyOptions = {}): Promise<void> {
    const region = opts.region && Number.isFinite(opts.region.w) && Number.isFinite(opts.region.h) ? opts.region : undefined;
    if (!overlay && (!host.selection() || !host.hasPicture())) return;
    const t0 = now();
    let canvas: HTMLCanvasElement;
    try {
      canvas = !overlay && host.exportCopyCanvas ? host.exportCopyCanvas(region) : host.exportCanvas(region);
    } catch (e) {
      await errorDialog('dlg.copyFail', e);
      return;
    }
    const exported = now();
    if (overlay) void host.finishCapture();
    const finished = now();
    void copyInBackground(canvas, !!opts.openEditor, { t0, exported, finished });
  }

  async function copyInBackground(canvas: HTMLCanvasElement, openEditor: boolean, times: { t0: number; exported: number; finished: number }) {
    const readStart = now();
    try {
      const ctx = canvas.getContext('2d');
      if (!ctx) throw new Error('无法读取画布像素');
      const rgba = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      const read = now();
      await host.raw('set_clipboard_image_raw', rgba, { 'x-img-w': String(canvas.width), 'x-img-h': String(canvas.height) });
      quiet('bump_usage', { key: 'feature.copy' });
      quiet('track_event_cmd', { name: 'screenshot_copied' });
      if (overlay) {
        log(
          `[复制耗时] 选区 ${canvas.width}×${canvas.height}: 导出 ${Math.round(times.exported - times.t0)}ms, ` +
            `发起结束 ${Math.round(times.finished - times.exported)}ms【体感到此为止】, 读像素 ${Math.round(read - readStart)}ms ` +
            `(${(rgba.length / 1048576).toFixed(1)} MB), 命令 ${ms(read)}, 总 ${ms(times.t0)}`,
        );
      } else {
        host.showToast(host.t('toast.copiedToClipboard'), 'success');
      }
    } catch (e) {
      log(`[复制] 后台写剪贴板失败: ${message(e)}`, 'warn');
      if (overlay) notifySaved(false, '', `复制到剪贴板失败: ${message(e)}`);
      else await errorDialog('dlg.copyFail', e);
    }
    if (!overlay) return;
    try {
      const cfg = await loadSaveConfig(host.call);
      if (cfg.auto_enabled) await saveToFolder(canvas, cfg.auto_dir, { notify: cfg.quick_notify, cfg });
    } catch (e) {
      notifySaved(false, '', `自动保存失败: ${message(e)}`);
    }
    if (openEditor) {
      try {
        const png = await encode(canvas, 'png');
        const path = (await host.raw('save_pending_capture', png, {})) as string;
        await host.call('notify_edit_capture', {
          path,
          title: host.t('captureDoneNotify.title'),
          body: host.t('captureDoneNotify.body'),
          button: host.t('captureDoneNotify.button'),
        });
      } catch (e) {
        log(`[截图] 优雅简洁-待编辑通知失败: ${message(e)}`, 'warn');
      }
    }
  }

  async function saveAs(region?: Rect | null): Promise<void> {
    const cfg = await loadSaveConfig(host.call);
    const defaultName = formatFileName(cfg.name_template);
    const fallbackExt = templateExtension(cfg.name_template);
    let chosen: string | null;
    try {
      chosen = await host.shell.saveDialog(defaultName, SAVE_FILTERS);
    } catch (e) {
      await errorDialog('dlg.saveFail', e);
      return;
    }
    if (!chosen) return;
    const ext = encodedExtension(chosenExtension(chosen, fallbackExt));
    const t0 = now();
    let canvas: HTMLCanvasElement;
    try {
      canvas = host.exportCanvas(region ?? undefined);
    } catch (e) {
      await errorDialog('dlg.saveFail', e);
      return;
    }
    const exported = now();
    if (overlay) void host.finishCapture();
    const finished = now();
    try {
      const bytes = await encode(canvas, ext, cfg.quality);
      const encoded = now();
      // The dialog asked before replacing the chosen file; a name changed to match the
      // format was never asked about, so it must not replace anything.
      const target = nameForFormat(chosen, ext);
      const path = target === chosen ? (await host.shell.writeFile(chosen, bytes), chosen) : await host.shell.writeNewFile(target, bytes);
      log(
        `[保存耗时] 手动保存 ${ext} ${canvas.width}×${canvas.height}: 导出 ${Math.round(exported - t0)}ms, 发起结束 ${Math.round(finished - exported)}ms, ` +
          `编码 ${Math.round(encoded - finished)}ms, 写盘 ${ms(encoded)} (${Math.round(bytes.length / 1024)}KB)`,
      );
      quiet('remember_save_ext', { ext });
      quiet('track_save', { destPath: path, ext, customized: isCustomizedName(path, ext), kind: 'screenshot' });
    } catch (e) {
      notifySaved(false, '', `保存失败: ${message(e)}`);
    }
  }

  async function quickSave(): Promise<void> {
    if (host.recording()) return;
    const target = host.quickSaveTarget();
    if (!target) {
      host.showToast(host.t('toast.quickSaveNoRegion'));
      return;
    }
    let canvas: HTMLCanvasElement;
    try {
      canvas = host.exportCanvas(target);
    } catch (e) {
      await errorDialog('dlg.saveFail', e);
      return;
    }
    // The capture ends with the key, not after a round trip for the settings: until the window
    // is put away, a trigger of the next capture finds this one still open.
    if (overlay) void host.finishCapture();
    const cfg = await loadSaveConfig(host.call);
    void saveToFolder(canvas, cfg.quick_dir, { notify: cfg.quick_notify, silentErr: true, cfg });
  }

  async function pin(r: Rect): Promise<void> {
    host.leaveAiErase();
    try {
      const url = host.exportDataUrl(r);
      const pngBase64 = url.slice(url.indexOf(',') + 1);
      await host.call('pin_image', { pngBase64, ...physicalRect(r, overlay ? host.origin() : { x: 0, y: 0 }, host.pixelRatio()) });
    } catch (e) {
      await errorDialog('dlg.pinFail', e);
      return;
    }
    quiet('bump_usage', { key: 'feature.pin' });
    await host.finishCapture();
  }

  // The capture ends only once the pin is made: a second press meanwhile would pin it again.
  let pinning = false;
  async function pinSelection(region?: Rect | null): Promise<void> {
    const r = region && region.w > 0 ? region : host.selection();
    if (pinning || !r) return;
    pinning = true;
    try {
      await pin(r);
    } finally {
      pinning = false;
    }
  }

  return { copySelection, saveAs, saveToFolder, quickSave, pinSelection };
}

