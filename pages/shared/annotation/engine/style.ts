// Option changes reach the selected node: colour, width and fill for stroked nodes, the
// fill of a highlight, and the filters and styles of the kinds that have their own.
import Konva from 'konva';

import { currentWidth } from '../../store/tool-setters';
import { refreshStrokeCursor } from './cursor';
import { styleMagnifierBorder } from './magnifier';
import { applyMosaicFilter } from './mosaic';
import { isArrowShape, isHighlightRect, isMagnifier, isMosaic, isStamp, isTextNode, widthMultiplier } from './markers';
import { selectedNodes } from './selection';
import type { AnnotationEngine } from './engine';

function restyle(eng: AnnotationEngine, node: Konva.Node): void {
  const s = eng.store;
  const c = s.curColor;
  if (isMosaic(node)) return applyMosaicFilter(eng, node);
  if (isMagnifier(node)) return styleMagnifierBorder(eng, node);
  if (isHighlightRect(node)) return void (node as Konva.Rect).fill(c);
  // A placed stamp keeps its colour; an emoji is a text node, but no text to restyle.
  if (isStamp(node)) return;
  if (isTextNode(node)) return eng.text.restyle(node);
  if (!(node instanceof Konva.Shape) || !node.stroke()) return;
  const w = currentWidth(s);
  node.stroke(c);
  node.strokeWidth(w * widthMultiplier(node));
  // The hit band grows with the stroke, so a wide stroke stays pressable across its width.
  if (!isArrowShape(node)) node.hitStrokeWidth(Math.max(w, 16));
  if (isArrowShape(node)) node.fill(c);
  if (node instanceof Konva.Rect || node instanceof Konva.Ellipse) {
    (node as Konva.Shape).setAttr('fill', s.curFill ? c : undefined);
    (node as Konva.Shape).fillEnabled(s.curFill);
  }
}

export function applyToolStyle(eng: AnnotationEngine): void {
  for (const n of selectedNodes(eng)) restyle(eng, n);
  eng.layers.annotation.batchDraw();
  eng.transformer.forceUpdate();
  eng.layers.transformer.batchDraw();
  refreshStrokeCursor(eng);
}
