// The end of a capture: Esc (at once, or after its confirmation) and the finish that hides
// the overlay and clears the page for the next capture. A late answer for an older capture
// never touches a newer one.
import type { CommandCall } from '../../shared/command';
import { initialEscConfirm, type AnnotatorStore } from '../../shared/store/annotator-store';
import { monitorAt, type Point } from '../selection/rect-rules';
import { escCentre } from './esc-centre';

export interface CaptureState {
  captureId: number;
  presenting: boolean;
}

export interface CaptureEndDeps {
  store: AnnotatorStore;
  call: CommandCall;
  log: (msg: string, level?: 'warn') => void;
  capture(): CaptureState | null;
  editor: boolean;
  lastPointer(): Point | null;
  viewport(): { width: number; height: number };
  now(): number;
  // Clears the page for the next capture: the overlay reset and the selection drawings.
  clearPage(): void;
  setDocumentVisible(visible: boolean): void;
  repaint(): void;
  waitFrame(limitMs: number): Promise<{ waitMs: number; timedOut: boolean }>;
}

export const FINISH_FRAME_MS = 80;
const one = (v: number) => v.toFixed(1);

export class CaptureEnd {
  finishing = false;

  constructor(private readonly d: CaptureEndDeps) {}

  async finishCapture(): Promise<void> {
    if (this.finishing) return;
    if (this.d.editor) return this.d.log('[编辑器] 截图语义的 finish() 被忽略', 'warn');
    const cap = this.d.capture();
    if (!cap) return;
    this.finishing = true;
    cap.presenting = true;
    const id = cap.captureId;
    const start = this.d.now();
    try {
      await this.d.call('hide_annotator', { captureId: id });
      const hideMs = this.d.now() - start;
      if (cap.captureId !== id) return;
      const resetStart = this.d.now();
      this.d.clearPage();
      const resetMs = this.d.now() - resetStart;
      // The page stays visible: its window is parked off the screen and comes back only with
      // the next capture's first frame, so nothing of this one is seen again. Hiding it would
      // make the next capture repaint and compose every layer of the page anew, about 30 ms
      // at 3840 x 2160 with software rendering.
      this.d.repaint();
      const f1 = await this.d.waitFrame(FINISH_FRAME_MS);
      const f2 = await this.d.waitFrame(FINISH_FRAME_MS);
      this.d.log(`[选区缓存清理] capture_id=${id} 原生先隐藏=true hide=${one(hideMs)}ms 清理=${one(resetMs)}ms 透明空帧=false ` +
        `隐藏态双rAF提交等待=${one(f1.waitMs + f2.waitMs)}ms 超时数=${Number(f1.timedOut) + Number(f2.timedOut)}`);
    } catch (e) {
      // The window is still up: it must not stay blank and deaf over the desktop.
      this.d.setDocumentVisible(true);
      if (cap.captureId === id) cap.presenting = false;
      this.d.log(`[选区缓存清理] capture_id=${id} 原生隐藏失败: ${e instanceof Error ? e.message : String(e)}`);
    } finally {
      this.finishing = false;
    }
  }

  // What Esc does once every tool and dialog of its own has had its turn.
  escapePressed(): void {
    const s = this.d.store;
    if (s.escConfirmDisabled) return void this.finishCapture();
    const p = this.d.lastPointer();
    s.escConfirm = { show: true, dontAsk: false, center: escCentre(p ? monitorAt(p, s.monitors) : null, s.activeMonitor, this.d.viewport()) };
  }

  confirmEsc(): void {
    const s = this.d.store;
    if (s.escConfirm.dontAsk) {
      s.escConfirmDisabled = true;
      this.d.call('set_esc_confirm_disabled', { disabled: true }).catch(() => undefined);
    }
    s.escConfirm = initialEscConfirm();
    void this.finishCapture();
  }

  cancelEsc(): void {
    this.d.store.escConfirm = initialEscConfirm();
  }
}
