// The editor page's file state and what the menu, the keys, drops and the native side do
// with it: open a path, open through the dialog, save, save as. Every failure is shown to
// the user; a path is opened exactly as it was given, "%" and all.
import { fileNameOf } from './layout';
import type { SavedFile } from './editor-image';

export interface FileState {
  currentFile: string;
  fileName: string;
  imgW: number;
  imgH: number;
  zoom: number;
  loading: boolean;
}

export const emptyFileState = (): FileState => ({ currentFile: '', fileName: '', imgW: 0, imgH: 0, zoom: 1, loading: false });

export interface SessionImage {
  load(path: string): Promise<{ width: number; height: number }>;
  openDialog(): Promise<{ path: string; width: number; height: number } | null>;
  saveTo(path: string): Promise<SavedFile>;
  saveAs(): Promise<SavedFile | null>;
  currentZoom(): number;
}

export interface SessionHost {
  image: SessionImage;
  t(key: string, args?: Record<string, string | number>): string;
  log(msg: string, level: 'debug' | 'info' | 'warn' | 'error'): void;
  toast(text: string, kind: 'info' | 'success', ms: number): void;
  errorDialog(message: string): Promise<void>;
}

export const LOAD_FAIL_TOAST_MS = 2600;
const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export class EditorSession {
  // Counts the pictures shown: a save that ends after another was opened (or the canvas was
  // cleared) wrote the one shown before, and must not name its file for the one shown now.
  private shown = 0;

  constructor(readonly state: FileState, private readonly host: SessionHost) {}

  private opened(path: string, size: { width: number; height: number }): void {
    this.shown++;
    Object.assign(this.state, {
      currentFile: path, fileName: fileNameOf(path), imgW: size.width, imgH: size.height, zoom: this.host.image.currentZoom() / 100,
    });
  }

  async openPath(path: string): Promise<boolean> {
    const h = this.host;
    this.state.loading = true;
    h.log(`[编辑器] 开始加载图片：${JSON.stringify(path)}`, 'debug');
    try {
      const size = await h.image.load(path);
      this.opened(path, size);
      h.log(`[编辑器] 图片加载成功：${size.width}×${size.height}`, 'info');
      return true;
    } catch (e) {
      h.log(`[编辑器] 加载图片失败，路径=${JSON.stringify(path)}，错误=${message(e)}`, 'error');
      h.toast(h.t('toast.editorLoadImageFail', { msg: message(e) }), 'info', LOAD_FAIL_TOAST_MS);
      return false;
    } finally {
      this.state.loading = false;
    }
  }

  async openDialog(): Promise<void> {
    const h = this.host;
    this.state.loading = true;
    try {
      const r = await h.image.openDialog();
      if (r) this.opened(r.path, r);
    } catch (e) {
      h.log(`[编辑器] 打开文件失败：${message(e)}`, 'error');
      h.toast(h.t('toast.editorLoadImageFail', { msg: message(e) }), 'info', LOAD_FAIL_TOAST_MS);
    } finally {
      this.state.loading = false;
    }
  }

  private async saved(run: () => Promise<SavedFile | null>): Promise<void> {
    const h = this.host;
    const shown = this.shown;
    try {
      const r = await run();
      if (!r) return;
      if (shown === this.shown) {
        this.state.currentFile = r.path;
        this.state.fileName = fileNameOf(r.path);
      }
      h.log(`[编辑器] 已保存：${JSON.stringify(r.path)}`, 'info');
      if (r.beside) h.toast(h.t('toast.editorSavedAsPng', { name: fileNameOf(r.path) }), 'success', LOAD_FAIL_TOAST_MS);
    } catch (e) {
      h.log(`[编辑器] 保存失败：${message(e)}`, 'error');
      await h.errorDialog(h.t('dlg.saveFail', { msg: message(e) }));
    }
  }

  // Without a file there is no picture either: nothing to save, no dialog to offer.
  save(): Promise<void> {
    if (!this.state.currentFile) return Promise.resolve();
    const path = this.state.currentFile;
    return this.saved(() => this.host.image.saveTo(path));
  }

  saveAs(): Promise<void> {
    return this.saved(() => this.host.image.saveAs());
  }

  cleared(): void {
    this.shown++;
    Object.assign(this.state, emptyFileState());
  }
}
