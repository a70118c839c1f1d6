// The in-canvas editor of one text: a hidden text field takes the keys, the clipboard and the
// input method, and the canvas draws the string, the caret, the selection and the frame.
import Konva from 'konva';

import {
  caretIndexAt, caretPosition, deletionRange, lineBounds, nextBoundary, prevBoundary, selectionBands, snapBoundary,
  verticalTarget, type TextBox,
} from '../text-layout';
import type { Point } from '../types';
import { setCursor, toolDefaultCursor } from './cursor';
import { measurerFor } from './text-node';
import { createTextFrame, hideTextFrame, placeTextFrame, toLocal, type TextFrame } from './text-frame';
import type { AnnotationEngine } from './engine';

export const BLINK_MS = 530;
const BLUR_GRACE_MS = 150;
const SELECTION_FILL = 'rgba(79,124,255,0.45)';

export type EditField = HTMLTextAreaElement & { _desiredX?: number | null };

export class TextEditor {
  node: Konva.Text | null = null;
  field: EditField | null = null;
  frame: TextFrame | null = null;
  private caret: Konva.Line | null = null;
  private bands: Konva.Rect[] = [];
  private blink: ReturnType<typeof setInterval> | null = null;
  private offField: Array<() => void> = [];
  // Set from a press inside the edited text until the field has its focus back; a loaded
  // machine can hold that frame past the blur's grace time, which must not end the edit.
  private refocusPending = false;
  // True while a move, corner resize or rotation of the edited text runs.
  gestureRunning: () => boolean = () => false;

  constructor(private readonly eng: AnnotationEngine) {}

  get editing(): boolean {
    return !!this.node;
  }

  private box(): TextBox {
    return { fontSize: this.node!.fontSize(), margin: this.node!.padding() };
  }

  private value(): string {
    return this.field?.value ?? this.node?.text() ?? '';
  }

  indexAt(node: Konva.Text, p: Point): number {
    const s = node === this.node ? this.value() : node.text();
    return caretIndexAt(s, toLocal(node, p), { fontSize: node.fontSize(), margin: node.padding() }, measurerFor(node));
  }

  private ensureFrame(): TextFrame {
    const layer = this.eng.layers.transformer;
    if (!this.frame || this.frame.rect.getLayer() !== layer) this.frame = createTextFrame(layer);
    return this.frame;
  }

  open(node: Konva.Text, at?: Point): void {
    const eng = this.eng;
    if (!node.getLayer()) return;
    if (this.node) this.end();
    const layers = eng.layers;
    if (node.getLayer() !== layers.annotation) node.moveTo(layers.annotation);
    node.setAttr('_isText', true);
    node.draggable(false);
    if (!eng.history.undo.includes(node)) eng.text.enterHistory(node);
    eng.select([node]);
    this.node = node;
    placeTextFrame(this.ensureFrame(), node);
    layers.textSelection.visible(true);
    layers.caret.visible(true);
    this.makeField(node);
    if (at) {
      const i = this.indexAt(node, at);
      this.field!.setSelectionRange(i, i);
    }
    requestAnimationFrame(() => {
      if (this.node !== node) return;
      this.draw();
      this.startBlink();
    });
  }

  private makeField(node: Konva.Text): void {
    const f = document.createElement('textarea') as EditField;
    f.value = node.text();
    f.setAttribute('spellcheck', 'false');
    f.setAttribute('autocomplete', 'off');
    f.dataset.textEditor = 'true';
    const pos = this.pagePoint(node.getAbsoluteTransform().point({ x: 0, y: 0 }));
    Object.assign(f.style, {
      position: 'fixed', left: `${Math.round(pos.x)}px`, top: `${Math.round(pos.y)}px`, width: '1px', height: '1px',
      opacity: '0', pointerEvents: 'none', userSelect: 'text', resize: 'none', overflow: 'hidden', border: '0', padding: '0',
      margin: '0', whiteSpace: 'pre', zIndex: '1',
    });
    this.styleField(f, node);
    document.body.appendChild(f);
    this.field = f;
    const on = <K extends keyof HTMLElementEventMap>(type: K, fn: (e: HTMLElementEventMap[K]) => void) => {
      f.addEventListener(type, fn as EventListener);
      this.offField.push(() => f.removeEventListener(type, fn as EventListener));
    };
    const redraw = () => this.draw();
    on('input', () => {
      f._desiredX = null;
      node.text(f.value || ' ');
      this.refit();
    });
    on('keydown', (e) => {
      if (e.isComposing || e.keyCode === 229) return;
      if (e.key === 'Escape') {
        // The field leaves the page here, so the document's keys would take this Escape
        // for one of their own and end the capture.
        e.preventDefault();
        e.stopPropagation();
        return this.end();
      }
      if (this.navigate(f, e)) e.preventDefault();
      if (e.key !== 'ArrowUp' && e.key !== 'ArrowDown') f._desiredX = null;
    });
    on('blur', () => {
      setTimeout(() => {
        if (this.field === f && !this.refocusPending && !this.gestureRunning() && document.activeElement !== f) this.end();
      }, BLUR_GRACE_MS);
    });
    on('keyup', redraw);
    on('mouseup', redraw);
    on('compositionend', redraw);
    document.addEventListener('selectionchange', redraw);
    this.offField.push(() => document.removeEventListener('selectionchange', redraw));
    f.focus();
  }

  private styleField(f: HTMLTextAreaElement, node: Konva.Text): void {
    const colour = String(node.fill() ?? '#000');
    Object.assign(f.style, {
      color: colour, caretColor: colour, fontSize: `${node.fontSize()}px`, fontFamily: node.fontFamily(), lineHeight: '1',
    });
  }

  private pagePoint(p: Point): Point {
    const box = this.eng.stage!.container().getBoundingClientRect();
    return { x: box.left + p.x, y: box.top + p.y };
  }

  // After a change of string, style, size, position or rotation.
  refit(): void {
    const node = this.node;
    if (!node) return;
    if (this.frame) placeTextFrame(this.frame, node);
    this.eng.layers.annotation.batchDraw();
    this.draw();
  }

  restyled(): void {
    const node = this.node;
    if (!node || !this.field) return;
    this.styleField(this.field, node);
    this.refit();
    this.field.focus();
  }

  focusAt(p: Point): void {
    const f = this.field;
    const node = this.node;
    if (!f || !node) return;
    const i = this.indexAt(node, p);
    const place = () => {
      this.refocusPending = false;
      if (this.field !== f) return;
      f.focus();
      f.setSelectionRange(i, i);
      this.draw();
    };
    place();
    // The press's own default action moves the focus to the page after this; the field takes
    // it back on the next frame.
    this.refocusPending = true;
    requestAnimationFrame(place);
    this.startBlink();
  }

  focus(): void {
    this.field?.focus();
  }

  clearCaret(): void {
    for (const b of this.bands) b.destroy();
    this.bands = [];
    this.caret?.visible(false);
    this.eng.layers.textSelection.batchDraw();
    this.eng.layers.caret.batchDraw();
  }

  draw(): void {
    const node = this.node;
    const f = this.field;
    if (!node || !f || !node.getLayer()) return;
    const s = f.value;
    const box = this.box();
    const measure = measurerFor(node);
    const t = node.getAbsoluteTransform();
    const scale = node.scale() ?? { x: 1, y: 1 };
    const start = f.selectionStart ?? 0;
    const end = f.selectionEnd ?? start;
    const layers = this.eng.layers;
    for (const b of this.bands) b.destroy();
    this.bands = [];
    if (!this.caret || this.caret.getLayer() !== layers.caret) {
      this.caret = new Konva.Line({ stroke: '#ffffff', strokeWidth: 3, lineCap: 'butt', listening: false, visible: false, points: [0, 0, 0, 0] });
      layers.caret.add(this.caret);
    }
    if (start !== end) {
      for (const b of selectionBands(s, start, end, box, measure)) {
        const at = t.point({ x: b.x1, y: b.y });
        const r = new Konva.Rect({
          ...at, width: (b.x2 - b.x1) * scale.x, height: box.fontSize * scale.y, rotation: node.rotation(), fill: SELECTION_FILL, listening: false,
        });
        layers.textSelection.add(r);
        this.bands.push(r);
      }
      this.caret.visible(false);
    } else {
      const c = caretPosition(s, start, box, measure);
      const a = t.point({ x: c.x, y: c.y });
      const b = t.point({ x: c.x, y: c.y + box.fontSize });
      this.caret.points([a.x, a.y, b.x, b.y]).visible(true);
    }
    const c = caretPosition(s, start, box, measure);
    const under = this.pagePoint(t.point({ x: c.x, y: c.y + box.fontSize }));
    f.style.left = `${Math.round(under.x)}px`;
    f.style.top = `${Math.round(under.y + 4)}px`;
    layers.textSelection.batchDraw();
    layers.caret.batchDraw();
  }

  startBlink(): void {
    this.stopBlink();
    this.blink = setInterval(() => {
      if (!this.caret || !this.node) return;
      const f = this.field;
      if (f && f.selectionStart !== f.selectionEnd) return;
      this.caret.visible(!this.caret.visible());
      this.eng.layers.caret.batchDraw();
    }, BLINK_MS);
  }

  stopBlink(): void {
    if (this.blink) clearInterval(this.blink);
    this.blink = null;
  }

  // Home, End, PageUp, PageDown, the arrows, Insert, Delete and Backspace, by whole characters.
  // Everything else (typing, clipboard, the field's own undo, word moves) stays with the field.
  navigate(f: EditField, e: KeyboardEvent): boolean {
    const node = this.node;
    if (!node) return false;
    const s = f.value;
    const start = f.selectionStart ?? 0;
    const end = f.selectionEnd ?? start;
    const backward = f.selectionDirection === 'backward';
    const focus = backward ? start : end;
    const anchor = backward ? end : start;
    const plain = !e.altKey && !e.metaKey;
    let to: number | null = null;
    switch (e.key) {
      case 'Insert': return true;
      case 'Delete':
      case 'Backspace': {
        if (!plain || (e.key === 'Backspace' && e.ctrlKey) || (e.key === 'Delete' && (e.ctrlKey || e.shiftKey))) return false;
        const range = deletionRange(s, start, end, e.key === 'Delete');
        if (range) this.remove(f, range[0], range[1]);
        return true;
      }
      case 'Home': to = e.ctrlKey ? 0 : lineBounds(s, focus).start; break;
      case 'End': to = e.ctrlKey ? s.length : lineBounds(s, focus).end; break;
      case 'PageUp': to = 0; break;
      case 'PageDown': to = s.length; break;
      case 'ArrowLeft':
      case 'ArrowRight': {
        if (!plain || e.ctrlKey) return false;
        const left = e.key === 'ArrowLeft';
        if (!e.shiftKey && start !== end) to = left ? start : end;
        else to = left ? prevBoundary(s, focus) : nextBoundary(s, focus);
        break;
      }
      case 'ArrowUp':
      case 'ArrowDown': {
        const box = this.box();
        const measure = measurerFor(node);
        if (f._desiredX == null) f._desiredX = caretPosition(s, focus, box, measure).x;
        to = snapBoundary(s, verticalTarget(s, focus, e.key === 'ArrowUp' ? -1 : 1, f._desiredX, box, measure));
        break;
      }
      default: return false;
    }
    if (e.shiftKey) {
      const a = Math.min(anchor, to);
      const b = Math.max(anchor, to);
      f.setSelectionRange(a, b, to < anchor ? 'backward' : 'forward');
    } else {
      f.setSelectionRange(to, to);
    }
    this.draw();
    return true;
  }

  // Removes a range through the field's own editing, so that its undo keeps the step; the
  // field then raises the input event that the node follows.
  private remove(f: EditField, from: number, to: number): void {
    f._desiredX = null;
    f.setSelectionRange(from, to);
    let done = false;
    try {
      done = document.execCommand('delete', false);
    } catch {
      done = false;
    }
    if (done) return;
    f.setRangeText('', from, to, 'start');
    f.dispatchEvent(new InputEvent('input', { inputType: 'deleteContent', bubbles: true }));
  }

  end(): void {
    const node = this.node;
    if (!node || this.gestureRunning()) return;
    const eng = this.eng;
    this.stopBlink();
    for (const b of this.bands) b.destroy();
    this.bands = [];
    this.caret?.visible(false);
    for (const off of this.offField.splice(0)) off();
    const f = this.field;
    this.field = null;
    this.node = null;
    f?.remove();
    if (this.frame) hideTextFrame(this.frame);
    const layers = eng.layers;
    layers.textSelection.visible(false);
    layers.caret.visible(false);
    layers.textSelection.batchDraw();
    layers.caret.batchDraw();
    const st = eng.stage?.container();
    if (st && !st.style.cursor) setCursor(eng, toolDefaultCursor(eng));
    layers.annotation.batchDraw();
  }
}
