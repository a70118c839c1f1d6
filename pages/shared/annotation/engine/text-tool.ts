// The text tool: a text at a click, the geometric hit test that reaches older texts, and the
// gestures on texts — move by the edge band, font size by a frame corner, rotation by the
// handle — with the wheel and the option changes that restyle them.
import Konva from 'konva';

import { cornerFontSize, cornerPoint, oppositeCorner, wheelFontSize } from '../text-rules';
import type { Point } from '../types';
import { setCursor, strokeCursorOff } from './cursor';
import { hasNoHandles, isStamp, isText } from './markers';
import { hideOutline, placeOutline } from './outlines';
import { freezeOthers, selectedNodes } from './selection';
import { TextEditor } from './text-editor';
import { textFrameZone, toLocal, type FrameZone } from './text-frame';
import { applyTextStyle, createTextNode, effectiveFontSize, setNodeFontSize } from './text-node';
import { showWheelHint } from './wheel';
import type { AnnotationEngine } from './engine';

const BAND = 6;

type Gesture =
  | { kind: 'move'; node: Konva.Text; start: Point; pos: Point; editing: boolean }
  | { kind: 'corner'; node: Konva.Text; size: number; fixed: Point; corner: number; distance: number }
  | { kind: 'rotate'; node: Konva.Text; centre: Point; angle: number; rotation: number };

const asText = (n: Konva.Node | null | undefined): Konva.Text | null => (n instanceof Konva.Text ? n : null);
const deg = (rad: number) => (rad * 180) / Math.PI;

export class TextTool {
  readonly editor: TextEditor;
  private gesture: Gesture | null = null;
  private pendingOpen: Konva.Text | null = null;

  constructor(private readonly eng: AnnotationEngine) {
    this.editor = new TextEditor(eng);
    this.editor.gestureRunning = () => !!this.gesture;
  }

  editing(): boolean {
    return this.editor.editing;
  }

  get edited(): Konva.Text | null {
    return this.editor.node;
  }

  // A new text enters the history before it holds a character, without being selected.
  enterHistory(node: Konva.Node): void {
    const eng = this.eng;
    freezeOthers(eng, node);
    eng.history.commit(node);
    eng.store.undoEmpty = eng.history.flags().undoEmpty;
    eng.store.redoEmpty = eng.history.flags().redoEmpty;
  }

  textTool(p: Point): void {
    const eng = this.eng;
    const node = createTextNode(p);
    applyTextStyle(eng.store, node, false);
    eng.layers.annotation.add(node);
    this.enterHistory(node);
    node.on('dblclick', () => this.editor.open(node));
    eng.layers.annotation.batchDraw();
    // The editor opens when the press is over: on its release, where no default action takes
    // the focus away any more, so keys typed right after reach the field even when the next
    // frame is late; or on the next frame, for a press whose release this page never sees.
    this.pendingOpen = node;
    requestAnimationFrame(() => this.openPending());
  }

  // A move, resize or turn under way when the stage is reset belongs to the stage that went:
  // left running, it would keep the next capture's text from ending and its presses.
  cancelGesture(): void {
    this.gesture = null;
    this.pendingOpen = null;
  }

  openPending(): void {
    const node = this.pendingOpen;
    this.pendingOpen = null;
    if (node?.getLayer()) this.editor.open(node);
  }

  openTextEditor(node: Konva.Text, at?: Point): void {
    this.editor.open(node, at);
  }

  end(): void {
    this.editor.end();
  }

  // Topmost first: a text that is not the edited one, not a stamp and without the no-handles mark.
  hitTest(p: Point): Konva.Text | null {
    const eng = this.eng;
    if (!eng.layers) return null;
    const nodes = [...eng.layers.annotation.getChildren()].reverse();
    for (const n of nodes) {
      const t = asText(n);
      if (!t || !isText(t) || t === this.edited || hasNoHandles(t) || isStamp(t)) continue;
      if (t.rotation()) {
        const l = toLocal(t, p);
        if (l.x >= -BAND && l.x <= t.width() + BAND && l.y >= -BAND && l.y <= t.height() + BAND) return t;
      } else {
        const b = t.getClientRect({ skipShadow: true, skipStroke: true });
        if (p.x >= b.x && p.x <= b.x + b.width && p.y >= b.y && p.y <= b.y + b.height) return t;
      }
    }
    return null;
  }

  // "text" deeper than 6 px inside, "move" in the band 6 px either side of the edges.
  borderZone(p: Point, t: Konva.Text): 'text' | 'move' | null {
    let l: Point;
    let w: number;
    let h: number;
    if (t.rotation()) {
      l = toLocal(t, p);
      w = t.width();
      h = t.height();
    } else {
      const b = t.getClientRect({ skipShadow: true, skipStroke: true });
      l = { x: p.x - b.x, y: p.y - b.y };
      w = b.width;
      h = b.height;
    }
    if (l.x > BAND && l.x < w - BAND && l.y > BAND && l.y < h - BAND) return 'text';
    if (l.x >= -BAND && l.x <= w + BAND && l.y >= -BAND && l.y <= h + BAND) return 'move';
    return null;
  }

  frameZone(p: Point): FrameZone {
    const node = this.edited;
    const frame = this.editor.frame;
    if (!node || !frame || !frame.rect.visible()) return { kind: 'outside' };
    return textFrameZone(frame, node, p);
  }

  // A press while a text is edited: on its frame it starts that text's gesture and ends here;
  // elsewhere it ends the edit and goes on.
  pressFrame(p: Point): boolean {
    if (this.gesture?.kind === 'corner') this.gesture = null;
    const node = this.edited;
    if (!node) return false;
    const zone = this.frameZone(p);
    const ed = this.editor;
    switch (zone.kind) {
      case 'corner': {
        const size = effectiveFontSize(node);
        const t = node.getAbsoluteTransform();
        const fixed = t.point(cornerPoint(oppositeCorner(zone.index), node.width(), node.height()));
        const pressed = t.point(cornerPoint(zone.index, node.width(), node.height()));
        this.gesture = { kind: 'corner', node, size, fixed, corner: zone.index, distance: Math.hypot(pressed.x - fixed.x, pressed.y - fixed.y) };
        ed.stopBlink();
        return true;
      }
      case 'edge':
        this.startMove(node, p, true);
        return true;
      case 'rotate': {
        const c = node.getAbsoluteTransform().point({ x: node.width() / 2, y: node.height() / 2 });
        node.offset({ x: node.width() / 2, y: node.height() / 2 });
        node.position(c);
        this.gesture = { kind: 'rotate', node, centre: c, angle: Math.atan2(p.y - c.y, p.x - c.x), rotation: node.rotation() };
        ed.stopBlink();
        ed.clearCaret();
        return true;
      }
      case 'inside':
        ed.focusAt(p);
        return true;
      default:
        ed.end();
        return false;
    }
  }

  private startMove(node: Konva.Text, p: Point, editing: boolean): void {
    this.gesture = { kind: 'move', node, start: p, pos: node.position(), editing };
    if (editing) {
      this.editor.stopBlink();
      this.editor.clearCaret();
    }
  }

  // A press on an older text: its edge band moves it, deeper inside opens its editor there.
  pressText(p: Point): boolean {
    const t = this.hitTest(p);
    if (!t) return false;
    const o = this.eng.outlines;
    if (this.borderZone(p, t) === 'move') {
      hideOutline(o.textHover);
      this.startMove(t, p, false);
      placeOutline(o.move, t);
    } else {
      requestAnimationFrame(() => this.editor.open(t, p));
    }
    return true;
  }

  // Pointer moves of a running gesture; false when none runs.
  move(p: Point): boolean {
    const g = this.gesture;
    if (!g) return false;
    const eng = this.eng;
    if (g.kind === 'move') {
      g.node.position({ x: g.pos.x + p.x - g.start.x, y: g.pos.y + p.y - g.start.y });
      placeOutline(eng.outlines.move, g.node);
      eng.layers.annotation.batchDraw();
      if (g.editing) this.editor.refit();
      if (g.editing) this.editor.clearCaret();
    } else if (g.kind === 'corner') {
      const size = cornerFontSize(g.size, g.distance, Math.hypot(p.x - g.fixed.x, p.y - g.fixed.y));
      if (size === null || size === effectiveFontSize(g.node)) return true;
      this.applySize(g.node, size, false, true);
      const opp = cornerPoint(oppositeCorner(g.corner), g.node.width(), g.node.height());
      const now = g.node.getAbsoluteTransform().point(opp);
      g.node.position({ x: g.node.x() + g.fixed.x - now.x, y: g.node.y() + g.fixed.y - now.y });
      this.editor.refit();
    } else {
      const a = Math.atan2(p.y - g.centre.y, p.x - g.centre.x);
      g.node.rotation(g.rotation + deg(a - g.angle));
      eng.layers.annotation.batchDraw();
      if (this.editor.frame) this.editor.refit();
      this.editor.clearCaret();
    }
    return true;
  }

  release(): boolean {
    const g = this.gesture;
    if (!g) return false;
    this.gesture = null;
    if (g.kind === 'move') hideOutline(this.eng.outlines.move);
    if (g.kind !== 'move' || g.editing) {
      this.editor.refit();
      this.editor.startBlink();
      this.editor.focus();
    }
    return true;
  }

  // The hover rules for the edited text's frame and for older texts; false when neither applies.
  hover(p: Point): boolean {
    const eng = this.eng;
    const o = eng.outlines;
    if (this.gesture && this.gesture.kind !== 'rotate') return true;
    if (this.edited) {
      const zone = this.frameZone(p);
      if (zone.kind !== 'outside') {
        setCursor(eng, zone.cursor);
        return true;
      }
    }
    const t = this.hitTest(p);
    if (!t) return false;
    strokeCursorOff(eng);
    hideOutline(o.move);
    hideOutline(o.selection);
    placeOutline(o.textHover, t);
    const zone = this.borderZone(p, t);
    setCursor(eng, zone === 'text' ? 'text' : zone === 'move' ? 'move' : 'default');
    return true;
  }

  // The wheel while a text is edited sizes that text and nothing else.
  wheel(e: WheelEvent): boolean {
    const node = this.edited;
    if (!node) return false;
    e.preventDefault();
    if (!e.deltaY) return true;
    const size = wheelFontSize(effectiveFontSize(node), e.deltaY < 0);
    if (size !== effectiveFontSize(node)) {
      this.applySize(node, size, true, true);
      this.editor.refit();
      showWheelHint(this.eng, `字号 ${this.eng.store.curFontSize} px`);
    }
    return true;
  }

  private applySize(node: Konva.Text, size: number, keepCentre: boolean, updateOption: boolean): number {
    const v = setNodeFontSize(node, size, keepCentre);
    applyTextStyle(this.eng.store, node, true);
    if (updateOption) this.eng.store.curFontSize = v;
    this.eng.layers.annotation.batchDraw();
    return v;
  }

  private targets(): Konva.Text[] {
    const out = selectedNodes(this.eng).map(asText).filter((t): t is Konva.Text => !!t && isText(t));
    if (this.edited && !out.includes(this.edited)) out.push(this.edited);
    return out;
  }

  // The option bar's size and family reach the selected and the edited text.
  setFontSize(size: number): void {
    for (const t of this.targets()) this.applySize(t, size, false, false);
  }

  setFontFamily(family: string): void {
    for (const t of this.targets()) t.fontFamily(family);
    this.eng.layers.annotation.batchDraw();
  }

  // A style, colour or font change on a selected text: an edited one keeps its size and family,
  // one no longer edited takes them from the options too.
  restyle(node: Konva.Node): void {
    const t = asText(node);
    if (!t) return;
    applyTextStyle(this.eng.store, t, t === this.edited);
    if (t === this.edited) this.editor.restyled();
  }

  // The edited text left the document (undo, a new capture): the edit ends with it.
  forget(node: Konva.Node): void {
    if (node === this.edited) this.editor.end();
  }
}
