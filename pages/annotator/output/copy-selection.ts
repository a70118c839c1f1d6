// Copying the chosen region: rendered at the capture's ratio, the overlay finished at once,
// then the pixels go to the clipboard as raw RGBA while the user already works on. With the
// editor notification the picture is also kept for the editor.
import type { CommandCall } from '../../shared/command';
import { invoke, type RawBody } from '../../shared/bridge';
import { translate } from '../../shared/i18n/catalog';

export interface CopyDeps {
  call: CommandCall;
  raw: (cmd: string, body: RawBody, headers: Record<string, string>) => Promise<unknown>;
  log: (msg: string, level?: 'info' | 'warn') => void;
  now: () => number;
  // The region rendered with its annotations, at physical size.
  render: () => HTMLCanvasElement;
  finish: () => void;
  showError: (message: string) => void;
}

export const rawInvoke: CopyDeps['raw'] = (cmd, body, headers) => invoke(cmd, body, headers);

const ms = (v: number) => `${v.toFixed(1)}ms`;
const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

async function pngBytes(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
  if (!blob) throw new Error('图片编码失败(png)');
  return new Uint8Array(await blob.arrayBuffer());
}

export async function copySelection(d: CopyDeps, openEditor: boolean): Promise<void> {
  const start = d.now();
  let canvas: HTMLCanvasElement;
  try {
    canvas = d.render();
  } catch (e) {
    d.showError(translate('dlg.copyFail', { msg: messageOf(e) }));
    return;
  }
  const exported = d.now();
  d.finish();
  const finished = d.now();
  const { width, height } = canvas;
  try {
    const pixels = canvas.getContext('2d')!.getImageData(0, 0, width, height).data;
    const read = d.now();
    await d.raw('set_clipboard_image_raw', pixels, { 'x-img-w': String(width), 'x-img-h': String(height) });
    const written = d.now();
    d.call('bump_usage', { key: 'feature.copy' }).catch(() => undefined);
    d.call('track_event_cmd', { name: 'screenshot_copied', props: {} }).catch(() => undefined);
    d.log(`[复制耗时] 选区 ${width}x${height}: 导出=${ms(exported - start)} 结束截图=${ms(finished - exported)}【体感到此为止】 ` +
      `读像素=${ms(read - finished)}(${(pixels.length / 1048576).toFixed(1)} MB) 写剪贴板=${ms(written - read)} 总=${ms(written - start)}`, 'info');
  } catch (e) {
    d.log(`[复制] 后台写剪贴板失败: ${messageOf(e)}`, 'warn');
    d.call('notify_saved', { ok: false, path: '', error: `复制到剪贴板失败: ${messageOf(e)}` }).catch(() => undefined);
  }
  if (!openEditor) return;
  try {
    const path = await d.raw('save_pending_capture', await pngBytes(canvas), {});
    await d.call('notify_edit_capture', {
      path, title: translate('captureDoneNotify.title'), body: translate('captureDoneNotify.body'),
      button: translate('captureDoneNotify.button'),
    });
  } catch (e) {
    d.log(`[截图] 优雅简洁-待编辑通知失败: ${messageOf(e)}`, 'warn');
  }
}
