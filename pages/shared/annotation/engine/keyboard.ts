// The window's key handlers: the decision of key-order carried out, the held-key motion of
// the region and of the keyboard pointer, and the first-key log of each capture.
import { errorText } from '../../command';
import { translate } from '../../i18n/catalog';
import { advanceHeldKey, frameDt, heldKey, type HeldKey } from '../held-motion';
import { decideKey, type KeyAct, type KeyPress } from '../key-order';
import { nudgeRegion, type NudgeAction } from '../geometry/region-rules';
import type { Point } from '../types';
import { selectedText } from '../text-extraction/selection-ranges';
import { deleteSelected, redoLast, undoLast } from './history-ops';
import { leaveAiErase } from './ai-erase';
import { redrawRegion } from './region-frame';
import type { AnnotationEngine } from './engine';

interface NudgeKey extends HeldKey { dx: number; dy: number; action: NudgeAction }
interface PointerKey extends HeldKey { dx: number; dy: number }

// Window pointer moves wait this long after a keyboard move of the pointer.
export const POINTER_PAUSE_MS = 120;

const isTextField = (el: Element | null) =>
  !!el && (el.tagName === 'TEXTAREA' || (el.tagName === 'INPUT' && ['text', 'number', 'search', ''].includes((el as HTMLInputElement).type)));

export class Keyboard {
  private readonly pointerKeys = new Map<string, PointerKey>();
  private readonly nudgeKeys = new Map<string, NudgeKey>();
  private frame: number | null = null;
  private lastFrame: number | null = null;
  private firstKeyLogged = false;
  // Physical screen pixels, made at the first W, A, S or D press.
  kbPointer: Point | null = null;

  constructor(private readonly eng: AnnotationEngine) {}

  // A new capture logs its first key again.
  rearmFirstKeyLog(): void {
    this.firstKeyLogged = false;
  }

  onKeyDown(e: KeyboardEvent): void {
    const eng = this.eng;
    if (!this.firstKeyLogged) {
      this.firstKeyLogged = true;
      eng.log(`[键盘探针] 本窗口收到首个 keydown key=${e.key} hasFocus=${document.hasFocus()}`);
    }
    const s = eng.store;
    const k: KeyPress = { key: e.key, code: e.code, ctrl: e.ctrlKey, shift: e.shiftKey, alt: e.altKey, meta: e.metaKey, repeat: e.repeat };
    const d = decideKey(k, {
      phase: s.phase, mode: eng.mode, inTextField: isTextField(document.activeElement),
      ocrResultShown: s.ocr.show, abortDialogShown: s.escConfirm.show, hasRegion: !!eng.region,
      aiEraseActive: s.aiEraseActive, polylineActive: eng.polyline.active, textEditing: eng.text.editing(),
      recSaveShown: s.recSave.show, recording: s.recording, captureTab: s.tab,
    });
    if (!d) return;
    if (d.prevent) e.preventDefault();
    this.run(d.act, e);
  }

  private run(act: KeyAct, e: KeyboardEvent): void {
    const eng = this.eng;
    const a = eng.actions;
    const annotate = eng.store.phase === 'annotate';
    switch (act.kind) {
      case 'copyOcrText': {
        // Over the picture the text comes from the recognised lines, and the browser's own
        // copy of its run-together text must not follow it onto the clipboard.
        const o = eng.store.ocr;
        const overPicture = o.selSide === 'left' && o.ranges.length > 0;
        if (overPicture) e.preventDefault();
        const text = overPicture ? selectedText(o.lines, o.ranges) : window.getSelection()?.toString() ?? '';
        if (!text) return;
        // "Copied" only once the text is on the clipboard.
        eng.call('set_clipboard_text', { text }).then(
          () => a.showToast?.(translate('toast.copied')),
          (err) => a.showToast?.(translate('dlg.copyFail', { msg: errorText(err) })),
        );
        return;
      }
      case 'chooseTool': return eng.setters.chooseTool(act.tool);
      case 'pin': return annotate ? a.pinSelection?.() : a.pinQuickTarget?.();
      case 'confirmAbort': return a.confirmAbort?.();
      case 'cancelAbort': return a.cancelAbort?.();
      case 'toggleCursor':
        eng.store.showCursor = !eng.store.showCursor;
        return eng.showCursorPicture(eng.store.showCursor);
      case 'selectionKey': return void a.selectionKey?.(e);
      case 'pointerKey': return this.press(this.pointerKeys, e, { dx: act.dx, dy: act.dy }, () => this.movePointer(act.dx, act.dy, 1));
      case 'nudge':
        return this.press(this.nudgeKeys, e, { dx: act.dx, dy: act.dy, action: act.action }, () => this.nudge(act.action, act.dx, act.dy, 1));
      case 'cancelPolyline': return eng.polyline.cancel();
      case 'finishPolyline': return eng.polyline.finish();
      case 'endTextEdit': return eng.text.end();
      case 'closeRecSave': return a.closeRecordingSaveDialog?.();
      case 'stopRecording': return a.stopRecording?.(true);
      case 'leaveAiErase': return leaveAiErase(eng, true);
      case 'closeOcr': return a.closeOcrResults?.();
      case 'abort': return a.abortCapture?.();
      case 'undo': return undoLast(eng);
      case 'redo': return redoLast(eng);
      case 'quickSave': return a.quickSave?.();
      case 'saveAs': return annotate ? a.saveAs?.() : a.saveAsQuickTarget?.();
      case 'copy': return a.copySelection?.({ notify: false });
      case 'copyQuickTarget': return a.copyQuickTarget?.();
      case 'delete': return deleteSelected(eng);
      default: return;
    }
  }

  private press<T extends HeldKey>(map: Map<string, T>, e: KeyboardEvent, extra: Omit<T, keyof HeldKey>, once: () => void): void {
    const name = e.key.toLowerCase();
    const held = map.get(name);
    if (held) {
      held.repeating = true;
      return;
    }
    if (e.repeat) return;
    once();
    map.set(name, { ...heldKey(performance.now()), ...extra } as T);
    this.startLoop();
  }

  onKeyUp(e: KeyboardEvent): void {
    const name = e.key.toLowerCase();
    this.pointerKeys.delete(name);
    this.nudgeKeys.delete(name);
  }

  onWindowBlur(): void {
    this.pointerKeys.clear();
    this.nudgeKeys.clear();
  }

  private startLoop(): void {
    if (this.frame !== null) return;
    this.lastFrame = null;
    const tick = (now: number) => {
      if (!this.pointerKeys.size && !this.nudgeKeys.size) {
        this.frame = null;
        return;
      }
      const dt = frameDt(now, this.lastFrame);
      this.lastFrame = now;
      for (const k of this.nudgeKeys.values()) {
        const n = advanceHeldKey(k, now, dt);
        if (n) this.nudge(k.action, k.dx, k.dy, n);
      }
      for (const k of this.pointerKeys.values()) {
        const n = advanceHeldKey(k, now, dt, this.eng.pixelRatio);
        if (n) this.movePointer(k.dx, k.dy, n);
      }
      this.frame = requestAnimationFrame(tick);
    };
    this.frame = requestAnimationFrame(tick);
  }

  nudge(action: NudgeAction, dx: number, dy: number, n: number): void {
    const eng = this.eng;
    if (!eng.region || !eng.stage) return;
    eng.region = nudgeRegion(eng.region, action, dx, dy, n, eng.stage.width(), eng.stage.height());
    redrawRegion(eng);
  }

  movePointer(dx: number, dy: number, n: number): void {
    const eng = this.eng;
    const ratio = eng.pixelRatio;
    const o = eng.origin;
    if (!this.kbPointer) {
      const from = eng.lastPointer ?? { x: window.innerWidth / 2, y: window.innerHeight / 2 };
      this.kbPointer = { x: o.x + from.x * ratio, y: o.y + from.y * ratio };
      eng.log(`[kbinit] from=(${from.x},${from.y}) origin=(${o.x},${o.y}) ratio=${ratio} pointer=(${this.kbPointer.x},${this.kbPointer.y})`, 'debug');
    }
    const maxX = o.x + (window.innerWidth - 1) * ratio;
    const maxY = o.y + (window.innerHeight - 1) * ratio;
    const p = this.kbPointer;
    p.x = Math.max(o.x, Math.min(maxX, p.x + dx * n));
    p.y = Math.max(o.y, Math.min(maxY, p.y + dy * n));
    eng.call('set_cursor_pos', { x: Math.round(p.x), y: Math.round(p.y) }).catch(() => undefined);
    const stagePoint = { x: (p.x - o.x) / ratio, y: (p.y - o.y) / ratio };
    eng.setLastPointer(stagePoint);
    if (eng.store.phase === 'select') eng.actions.selectionHover?.(stagePoint);
    eng.pointerPauseUntil = performance.now() + POINTER_PAUSE_MS;
  }
}
