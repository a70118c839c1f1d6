// Closing (the native side keeps the pin for restoring), destroying, copying and saving.
// A pin that cannot reach the native side still closes its window.
import type { PinContext } from './context';

export interface PinActions {
  close(): Promise<void>;
  destroy(): Promise<void>;
  copy(): Promise<void>;
  save(): Promise<void>;
}

export function pinActions(ctx: PinContext): PinActions {
  const { s } = ctx;
  const { native, win, shell, pictures, page, t } = ctx.host;
  const closeWindow = () => win.close().catch(() => undefined);

  return {
    async close() {
      try {
        const pos = await win.outerPosition();
        await native.close(s.params.label, s.base.w, s.base.h, pos.x, pos.y, s.view);
      } catch (e) {
        console.error('关闭失败，回退直接关闭', e);
        await closeWindow();
      }
    },
    async destroy() {
      try {
        await native.destroy(s.params.label);
      } catch {
        await closeWindow();
      }
    },
    async copy() {
      const img = s.picture;
      if (!img) return;
      try {
        const { data, width, height } = pictures.rgba(img);
        await native.copyPicture(data, width, height);
      } catch (e) {
        console.error('复制失败', e);
      }
    },
    async save() {
      const img = s.picture;
      if (!img) return;
      try {
        const bytes = pictures.png(img);
        const path = await shell.saveDialog(`pin-${page.now()}.png`, [{ name: 'PNG', extensions: ['png'] }]);
        if (!path) return;
        await shell.writeFile(path, bytes);
      } catch (e) {
        const err = e instanceof Error ? e.message : String(e);
        await shell.messageDialog(t('pin.saveFail', { err }), t('dlg.errorTitle'), 'error').catch(() => undefined);
      }
    },
  };
}
