// The cursor and previews on every pointer move of the annotate phase while no gesture runs.
import type Konva from 'konva';

import { RESIZE_CURSORS, regionZone } from '../geometry/region-rules';
import type { Direction, Point } from '../types';
import { setCursor, strokeCursorOff, strokeCursorOn, toolDefaultCursor } from './cursor';
import { hideAiEraseBrush, showAiEraseBrush } from './ai-erase';
import { hideOutline } from './outlines';
import { HANDLE_NAME } from './region-frame';
import { isSelected } from './selection';
import { removeStampPreview, showStampPreview, stampEdgeAt } from './stamps';
import type { AnnotationEngine } from './engine';

// The direct child of the annotation layer that holds a hit shape.
export function annotationNodeOf(eng: AnnotationEngine, target: Konva.Node | null): Konva.Node | null {
  let n: Konva.Node | null = target;
  while (n && n.getParent() && n.getParent() !== eng.layers.annotation) n = n.getParent() as Konva.Node | null;
  return n && n.getParent() === eng.layers.annotation ? n : null;
}

interface Under {
  onTransformer: boolean;
  handleDir: Direction | null;
  selectedDraggable: boolean;
}

function under(eng: AnnotationEngine, p: Point): Under {
  const hit = eng.stage!.getIntersection(p);
  const node = annotationNodeOf(eng, hit);
  return {
    onTransformer: !!hit && hit.getLayer() === eng.layers.transformer,
    handleDir: hit?.name() === HANDLE_NAME ? (hit.getAttr('_dir') as Direction) : null,
    selectedDraggable: !!node && isSelected(eng, node) && node.draggable(),
  };
}

export function hover(eng: AnnotationEngine, p: Point | null): void {
  if (eng.polyline.active) return strokeCursorOn(eng);
  if (!p) return;
  // The edited text's frame and the texts under the pointer come first.
  if (eng.text.hover(p)) return;
  hideOutline(eng.outlines.textHover);
  const s = eng.store;
  const tool = s.currentTool;
  if (s.aiEraseActive) return showAiEraseBrush(eng, p);
  if (!tool) {
    strokeCursorOff(eng);
    hideOutline(eng.outlines.move);
    if (eng.mode === 'editor' || !eng.region) return setCursor(eng, 'default');
    const zone = regionZone(eng.region, p);
    return setCursor(eng, zone.kind === 'edge' ? RESIZE_CURSORS[zone.dir] : 'move');
  }
  if (tool === 'eraser') {
    strokeCursorOff(eng);
    hideOutline(eng.outlines.move);
    hideAiEraseBrush(eng);
    return setCursor(eng, toolDefaultCursor(eng));
  }
  const u = under(eng, p);
  const stroke = tool === 'pen' || tool === 'arrow' || (tool === 'highlighter' && s.highlighterKind === 'brush');
  if (stroke) {
    hideOutline(eng.outlines.move);
    if (u.onTransformer) return;
    if (u.selectedDraggable) {
      strokeCursorOff(eng);
      return setCursor(eng, 'move');
    }
    return strokeCursorOn(eng);
  }
  strokeCursorOff(eng);
  if (tool === 'mosaic' || tool === 'highlighter') {
    if (u.onTransformer) return;
    return setCursor(eng, u.selectedDraggable ? 'move' : 'crosshair');
  }
  hideOutline(eng.outlines.move);
  if (tool === 'text') return setCursor(eng, 'text');
  const stamp = tool === 'step' || tool === 'emoji';
  if (u.handleDir) {
    if (stamp) removeStampPreview(eng);
    return setCursor(eng, RESIZE_CURSORS[u.handleDir]);
  }
  if (u.onTransformer) {
    if (stamp) removeStampPreview(eng);
    return;
  }
  if (stampEdgeAt(eng, p)) {
    removeStampPreview(eng);
    return setCursor(eng, 'move');
  }
  if (stamp) {
    setCursor(eng, 'none');
    return showStampPreview(eng, p);
  }
  return setCursor(eng, u.selectedDraggable ? 'move' : 'crosshair');
}
