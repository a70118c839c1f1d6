// The click-click arrow: a line or arrow whose last point floats with the pointer; each
// left press fixes it and adds a new one. It lives on the preview layer until it is
// committed or discarded.
import type Konva from 'konva';

import type { Point } from '../types';
import { strokeCursorOn } from './cursor';
import { commitNode } from './history-ops';
import type { AnnotationEngine } from './engine';

// What finishing keeps: two identical points are nothing.
function worthKeeping(pts: number[]): boolean {
  const twoSame = pts.length === 4 && pts[0] === pts[2] && pts[1] === pts[3];
  return pts.length >= 4 && !twoSame;
}

export class Polyline {
  private node: Konva.Shape | null = null;

  constructor(private readonly eng: AnnotationEngine) {}

  get active(): boolean { return this.node !== null; }

  // The arrow being built, on the preview layer.
  get shape(): Konva.Shape | null { return this.node; }

  private get points(): number[] { return this.node?.getAttr('points') ?? []; }

  private set points(v: number[]) { this.node?.setAttr('points', v); }

  private redraw(): void { this.eng.layers.preview.batchDraw(); }

  // The node's points are [press, release]; the release point floats.
  start(node: Konva.Shape): void {
    this.node = node;
    strokeCursorOn(this.eng);
    this.redraw();
  }

  // A stage point in the node's own coordinates: a relayout may move the node while it is built.
  private local(p: Point): [number, number] {
    const at = this.node!.position();
    return [p.x - at.x, p.y - at.y];
  }

  move(p: Point): void {
    if (!this.node) return;
    const pts = this.points;
    this.points = [...pts.slice(0, -2), ...this.local(p)];
    this.redraw();
  }

  // Only the left button adds a vertex.
  press(button: number, p: Point): void {
    if (!this.node || button !== 0) return;
    const pts = this.points;
    const at = this.local(p);
    this.points = [...pts.slice(0, -2), ...at, ...at];
    this.redraw();
  }

  private dropFloating(): number[] {
    const pts = this.points.slice(0, -2);
    this.points = pts;
    return pts;
  }

  private end(commit: boolean): void {
    const node = this.node!;
    this.node = null;
    if (commit) commitNode(this.eng, node);
    else node.destroy();
    this.redraw();
  }

  // A right click: whatever has two points or more stays.
  contextMenu(): void {
    if (!this.node) return;
    this.end(this.dropFloating().length >= 4);
  }

  // Enter, a tool change, an arrow-kind change: two identical points are nothing.
  finish(): void {
    if (!this.node) return;
    this.end(worthKeeping(this.dropFloating()));
  }

  // Runs `render` with the arrow as finishing would keep it: without the point that floats
  // with the pointer (a picture taken as the pointer goes to a button would show a leg to
  // that button), or not at all when that leaves nothing.
  asKept<T>(render: () => T): T {
    const node = this.node;
    if (!node) return render();
    const pts = this.points;
    const shown = node.visible();
    const kept = pts.slice(0, -2);
    if (worthKeeping(kept)) this.points = kept;
    else node.visible(false);
    try {
      return render();
    } finally {
      this.points = pts;
      node.visible(shown);
    }
  }

  // Escape, and a stage reset.
  cancel(): void {
    if (!this.node) return;
    this.end(false);
  }
}
