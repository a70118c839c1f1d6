// The white node outlines on the transformer layer: the move outline (solid), the selection
// outline of a stamp or mosaic and the hover outline of a text (both dashed).
import Konva from 'konva';

import { isStamp, isText, marker } from './markers';

export interface Outlines {
  move: Konva.Rect;
  selection: Konva.Rect;
  textHover: Konva.Rect;
}

const outline = (dash?: number[]) =>
  new Konva.Rect({ stroke: '#ffffff', strokeWidth: 1, listening: false, fillEnabled: false, visible: false, dash });

export function createOutlines(layer: Konva.Layer): Outlines {
  const o = { move: outline(), selection: outline([4, 4]), textHover: outline([4, 4]) };
  layer.add(o.move, o.selection, o.textHover);
  return o;
}

// A turned text or stamp gets its own turned box; everything else its box on the stage.
export function placeOutline(rect: Konva.Rect, node: Konva.Node): void {
  const stage = node.getStage();
  if ((isText(node) || isStamp(node)) && node.rotation() !== 0 && stage) {
    const origin = node.getAbsoluteTransform().point({ x: 0, y: 0 });
    const w = marker<number>(node, '_bw') ?? node.width();
    const h = marker<number>(node, '_bh') ?? node.height();
    const scale = node.scale() ?? { x: 1, y: 1 };
    rect.setAttrs({ x: origin.x, y: origin.y, width: w * scale.x, height: h * scale.y, rotation: node.rotation() });
  } else {
    const box = node.getClientRect({ skipShadow: true, relativeTo: stage ?? undefined });
    rect.setAttrs({ x: box.x, y: box.y, width: box.width, height: box.height, rotation: 0 });
  }
  rect.visible(true);
  rect.getLayer()?.batchDraw();
}

export function hideOutline(rect: Konva.Rect): void {
  if (!rect.visible()) return;
  rect.visible(false);
  rect.getLayer()?.batchDraw();
}
