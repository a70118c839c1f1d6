// Commit, undo, redo, Delete and the eraser over the annotation layer. Only the node on top
// of the undo list stays editable; the others are frozen.
import Konva from 'konva';

import { nearPolyline } from '../geometry/segments';
import type { Point } from '../types';
import { hasEndpoints, isStamp, isText, stepValue } from './markers';
import { hideOutline } from './outlines';
import { configureTransformer, freezeOthers, isSelected, makeEditable, selectedNodes } from './selection';
import { rebuildStampPreview } from './stamps';
import type { AnnotationEngine } from './engine';

function syncFlags(eng: AnnotationEngine): void {
  const f = eng.history.flags();
  eng.store.undoEmpty = f.undoEmpty;
  eng.store.redoEmpty = f.redoEmpty;
}

function deselect(eng: AnnotationEngine, node: Konva.Node): void {
  if (isSelected(eng, node)) configureTransformer(eng, null);
}

export function commitNode(eng: AnnotationEngine, node: Konva.Node): void {
  const { annotation, preview } = eng.layers;
  if (node.getLayer() !== annotation) {
    node.moveTo(annotation);
    preview.batchDraw();
  }
  freezeOthers(eng, node);
  eng.history.commit(node);
  syncFlags(eng);
  eng.log(`[标注] 撤销栈提交：当前深度=${eng.history.depth}`, 'debug');
  configureTransformer(eng, [node]);
  node.listening(true);
  node.draggable(!isStamp(node));
  annotation.batchDraw();
}


// The node on top of the undo list becomes the editable one.
function editTop(eng: AnnotationEngine, touchText: boolean): void {
  const top = eng.history.top;
  if (!top) {
    freezeOthers(eng, null);
    return;
  }
  if (isText(top)) {
    if (touchText) top.draggable(false);
    return;
  }
  configureTransformer(eng, [top]);
  makeEditable(top);
}

export function undoLast(eng: AnnotationEngine): void {
  const node = eng.history.takeBack();
  if (!node) return;
  eng.bump('feature.undo');
  eng.text.forget(node);
  node.draggable(false);
  node.listening(false);
  deselect(eng, node);
  hideOutline(eng.outlines.textHover);
  node.remove();
  syncFlags(eng);
  editTop(eng, true);
  if (stepValue(node) !== undefined) recountSteps(eng);
  eng.layers.annotation.batchDraw();
}

export function redoLast(eng: AnnotationEngine): void {
  const node = eng.history.bringBack();
  if (!node) return;
  eng.bump('feature.redo');
  freezeOthers(eng, node);
  eng.layers.annotation.add(node as Konva.Shape);
  syncFlags(eng);
  if (isText(node)) {
    node.draggable(false);
  } else {
    configureTransformer(eng, [node]);
    makeEditable(node);
  }
  if (stepValue(node) !== undefined) recountSteps(eng);
  eng.layers.annotation.batchDraw();
}

export function deleteSelected(eng: AnnotationEngine): void {
  const doomed = [...selectedNodes(eng)];
  configureTransformer(eng, null);
  const underPointer = eng.lastPointer ? eng.text.hitTest(eng.lastPointer) : null;
  if (underPointer && !doomed.includes(underPointer)) {
    doomed.push(underPointer);
    hideOutline(eng.outlines.textHover);
  }
  for (const n of doomed) {
    eng.history.drop(n);
    n.destroy();
  }
  syncFlags(eng);
  if (doomed.length) {
    eng.log(`[标注] 删除节点：数量=${doomed.length} 剩余=${eng.history.depth}`, 'info');
    editTop(eng, false);
  }
  recountSteps(eng);
  eng.layers.annotation.batchDraw();
}

// Lines and arrows are hit along their segments, everything else by its box on the stage.
function eraserHits(node: Konva.Node, p: Point): boolean {
  if (hasEndpoints(node)) {
    const local = node.getAbsoluteTransform().copy().invert().point(p);
    const w = (node as Konva.Shape).strokeWidth();
    return nearPolyline(local, node.getAttr('points') ?? [], Math.max(2 * w, 20));
  }
  const box = node.getClientRect({ skipShadow: true, relativeTo: node.getStage() ?? undefined });
  return p.x >= box.x && p.x <= box.x + box.width && p.y >= box.y && p.y <= box.y + box.height;
}

export function eraserHit(eng: AnnotationEngine, p: Point): void {
  const nodes: Konva.Node[] = [...eng.layers.annotation.getChildren()].reverse();
  const hit = nodes.find((n) => !n.getAttr('_aiEraseStroke') && eraserHits(n, p));
  if (!hit) return;
  deselect(eng, hit);
  eng.history.erase(hit);
  hit.remove();
  syncFlags(eng);
  if (stepValue(hit) !== undefined) recountSteps(eng);
  eng.layers.annotation.batchDraw();
}

export function recountSteps(eng: AnnotationEngine): void {
  const values = eng.history.undo.map(stepValue).filter((v): v is number => v !== undefined);
  eng.stepCounter = values.length ? Math.max(...values) + 1 : eng.store.stepStart;
  rebuildStampPreview(eng);
}

// A kind switch in place: the new node takes the old one's place in the undo list.
export function replaceInPlace(eng: AnnotationEngine, old: Konva.Node, next: Konva.Shape): void {
  eng.history.replace(old, next);
  configureTransformer(eng, null);
  old.destroy();
  eng.layers.annotation.add(next);
  configureTransformer(eng, [next]);
  makeEditable(next);
  eng.layers.annotation.batchDraw();
}
