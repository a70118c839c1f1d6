// Selection: the transformer's node list (one node or none) and the handles that suit the
// first node's kind; freezing, which keeps only the newest node editable.
import Konva from 'konva';

import { hasEndpoints, hasNoHandles, isHighlightRect, isMagnifier, isMosaic, isStamp, isText } from './markers';
import { hideOutline, placeOutline } from './outlines';
import { refitMagnifier, sampleMagnifier } from './magnifier';
import { rerenderMosaic } from './mosaic';
import { cacheStamp } from './stamps';
import type { AnnotationEngine } from './engine';

const ALL_ANCHORS = ['top-left', 'top-center', 'top-right', 'middle-left', 'middle-right', 'bottom-left', 'bottom-center', 'bottom-right'];
const CORNERS = ['top-left', 'top-right', 'bottom-left', 'bottom-right'];
const FOLLOW = '.follow';

export function createTransformer(): Konva.Transformer {
  return new Konva.Transformer({
    borderStroke: '#ffffff', borderStrokeWidth: 0.5, padding: 0,
    anchorSize: 6, anchorFill: 'transparent', anchorStroke: '#ffffff', anchorStrokeWidth: 0.5, anchorCornerRadius: 0,
    rotateAnchorOffset: 18, rotateAnchorCursor: 'grab', flipEnabled: false,
  });
}

export const selectedNodes = (eng: AnnotationEngine): Konva.Node[] => eng.transformer.nodes();
export const isSelected = (eng: AnnotationEngine, n: Konva.Node) => selectedNodes(eng).includes(n);

export function freezeOthers(eng: AnnotationEngine, keep: Konva.Node | null): void {
  for (const n of eng.layers.annotation.getChildren()) {
    if (n === keep) continue;
    n.draggable(false);
    n.listening(false);
  }
  // The hit canvas must forget the frozen nodes before the next press.
  eng.layers.annotation.batchDraw();
}

export function makeEditable(n: Konva.Node): void {
  n.draggable(true);
  n.listening(true);
}

function destroyEndpointHandles(eng: AnnotationEngine): void {
  for (const h of eng.endpointHandles) h.destroy();
  eng.endpointHandles = [];
}

function placeEndpointHandles(eng: AnnotationEngine, node: Konva.Shape): void {
  const pts: number[] = node.getAttr('points') ?? [];
  const t = node.getAbsoluteTransform();
  eng.endpointHandles.forEach((h, i) => h.absolutePosition(t.point({ x: pts[2 * i], y: pts[2 * i + 1] })));
  eng.layers.transformer.batchDraw();
}

function addEndpointHandles(eng: AnnotationEngine, node: Konva.Shape): void {
  const pts: number[] = node.getAttr('points') ?? [];
  for (let i = 0; i < pts.length / 2; i++) {
    const h = new Konva.Rect({
      width: 6, height: 6, offsetX: 3, offsetY: 3, fill: 'transparent', stroke: '#ffffff', strokeWidth: 0.5,
      draggable: true, name: 'endpoint-handle', pointIndex: i,
    });
    h.on('pointerenter', () => eng.setCursorTemporarily('ns-resize'));
    h.on('pointerleave', () => eng.restoreToolCursor());
    h.on('dragmove', () => {
      const local = node.getAbsoluteTransform().copy().invert().point(h.absolutePosition());
      const next = [...(node.getAttr('points') as number[])];
      next[2 * i] = local.x;
      next[2 * i + 1] = local.y;
      node.setAttr('points', next);
      eng.layers.annotation.batchDraw();
    });
    eng.layers.transformer.add(h);
    eng.endpointHandles.push(h);
  }
  placeEndpointHandles(eng, node);
  node.on(`dragmove${FOLLOW}`, () => placeEndpointHandles(eng, node));
}

// The follow listeners of the last selection go when the selection changes.
function removeFollowers(eng: AnnotationEngine): void {
  for (const n of selectedNodes(eng)) n.off(FOLLOW);
}

function followStamp(eng: AnnotationEngine, node: Konva.Node): void {
  const o = eng.outlines;
  placeOutline(o.selection, node);
  node.on(`dragmove${FOLLOW}`, () => { hideOutline(o.selection); placeOutline(o.move, node); });
  node.on(`dragend${FOLLOW}`, () => { hideOutline(o.move); placeOutline(o.selection, node); });
  node.on(`transform${FOLLOW}`, () => placeOutline(o.selection, node));
  node.on(`transformend${FOLLOW}`, () => { cacheStamp(eng, node); placeOutline(o.selection, node); });
}

function followMagnifier(eng: AnnotationEngine, node: Konva.Node): void {
  node.on(`dragmove${FOLLOW} dragend${FOLLOW}`, () => sampleMagnifier(eng, node));
  node.on(`transform${FOLLOW} transformend${FOLLOW}`, () => { refitMagnifier(eng, node); eng.transformer.forceUpdate(); });
}

function followMosaic(eng: AnnotationEngine, node: Konva.Node): void {
  const o = eng.outlines;
  placeOutline(o.selection, node);
  node.on(`dragmove${FOLLOW}`, () => { hideOutline(o.selection); placeOutline(o.move, node); rerenderMosaic(eng, node); });
  node.on(`dragend${FOLLOW}`, () => { hideOutline(o.move); rerenderMosaic(eng, node); placeOutline(o.selection, node); });
  node.on(`transform${FOLLOW} transformend${FOLLOW}`, () => {
    rerenderMosaic(eng, node);
    if (o.selection.visible()) placeOutline(o.selection, node);
  });
}

interface HandleRule { rotate: boolean; anchors: string[]; keepRatio?: boolean; extra?: (eng: AnnotationEngine, n: Konva.Node) => void }

// The first rule that matches applies; a node can carry several markers.
function ruleFor(n: Konva.Node): HandleRule {
  if (hasEndpoints(n)) return { rotate: false, anchors: [], extra: (eng, node) => addEndpointHandles(eng, node as Konva.Shape) };
  if (hasNoHandles(n) || isText(n)) return { rotate: false, anchors: [] };
  if (isStamp(n)) return { rotate: true, anchors: CORNERS, keepRatio: true, extra: (eng, node) => { node.draggable(false); followStamp(eng, node); } };
  if (isHighlightRect(n)) return { rotate: false, anchors: ALL_ANCHORS };
  if (isMagnifier(n)) return { rotate: false, anchors: CORNERS, keepRatio: true, extra: followMagnifier };
  if (isMosaic(n)) return { rotate: false, anchors: ALL_ANCHORS, extra: followMosaic };
  return { rotate: false, anchors: ALL_ANCHORS };
}

export function configureTransformer(eng: AnnotationEngine, nodes: Konva.Node[] | null): void {
  const tr = eng.transformer;
  removeFollowers(eng);
  destroyEndpointHandles(eng);
  hideOutline(eng.outlines.move);
  hideOutline(eng.outlines.selection);
  tr.keepRatio(false);
  tr.nodes(nodes ?? []);
  const first = nodes?.[0];
  if (first) {
    const rule = ruleFor(first);
    tr.setAttrs({
      borderEnabled: false, rotateEnabled: rule.rotate, resizeEnabled: rule.anchors.length > 0,
      enabledAnchors: rule.anchors, keepRatio: !!rule.keepRatio,
    });
    rule.extra?.(eng, first);
  }
  eng.layers.transformer.batchDraw();
}

// The selected node moved by other means than its own drag or transform (a new layout): its
// handles and its dashed outline go back onto it. Configuring the selection again would also
// apply its kind's rules to the node once more: a stamp that undo left draggable by its body
// would be held still.
export function placeSelectionAids(eng: AnnotationEngine): void {
  const first = selectedNodes(eng)[0];
  eng.transformer.forceUpdate();
  if (first && hasEndpoints(first)) placeEndpointHandles(eng, first as Konva.Shape);
  if (first && eng.outlines.selection.visible()) placeOutline(eng.outlines.selection, first);
  eng.layers.transformer.batchDraw();
}

export function dropSelection(eng: AnnotationEngine): void {
  eng.polyline.finish();
  configureTransformer(eng, null);
}
