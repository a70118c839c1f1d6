// A region of the stage rendered at the pixel ratio, so that the picture has the
// background's resolution. Display aids (region frame, handles, transformer, outlines,
// text caret and selection, the shade, the transparency backdrop) are hidden for the render and come back after it;
// the selection is emptied.
import type Konva from 'konva';

import type { Rect } from '../types';
import { withBackgroundLayer } from './background';
import { configureTransformer } from './selection';
import { stampPreview } from './stamps';
import type { AnnotationEngine } from './engine';

function hideAids(eng: AnnotationEngine): () => void {
  const l = eng.layers;
  const o = eng.outlines;
  // The preview layer also holds the node being drawn (a click-by-click arrow a tool bar
  // button exports before it is finished), which the picture keeps as finishing would keep
  // it: only the pointer's pictures on it are aids. So is the frame of a text being edited.
  const aids: Konva.Node[] = [l.textSelection, l.caret, o.move, o.selection, o.textHover];
  const stamp = stampPreview(eng);
  if (stamp) aids.push(stamp);
  if (eng.aiErase.brush) aids.push(eng.aiErase.brush);
  const frame = eng.text.editor.frame;
  if (frame) aids.push(frame.rect, ...frame.corners, frame.rotate);
  if (l.regionFrame) aids.push(l.regionFrame);
  // The backdrop only shows where the picture is transparent; the picture stays so.
  if (l.checker) aids.push(l.checker);
  // The shade is a display aid too: with rounded region corners it would carry its dark
  // corners into the picture.
  if (l.shade) aids.push(l.shade);
  const before = aids.map((n) => n.visible());
  aids.forEach((n) => n.visible(false));
  return () => aids.forEach((n, i) => n.visible(before[i]));
}

export function exportRegion(eng: AnnotationEngine, r: Rect | null = eng.region): HTMLCanvasElement {
  const st = eng.stage;
  if (!st || !r) throw new Error('没有可导出的选区');
  configureTransformer(eng, null);
  const restore = hideAids(eng);
  try {
    return eng.polyline.asKept(() =>
      withBackgroundLayer(eng, () => st.toCanvas({ x: r.x, y: r.y, width: r.w, height: r.h, pixelRatio: eng.pixelRatio })));
  } finally {
    restore();
  }
}
