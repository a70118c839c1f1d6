// The edit frame round the edited text on the transformer layer — frame, four corner squares
// and the rotate handle — and which part of it a point lies on.
import Konva from 'konva';

import type { Point } from '../types';

export interface TextFrame {
  rect: Konva.Rect;
  corners: Konva.Rect[];
  rotate: Konva.Shape;
}

const HANDLE_GAP = 16;
const ARC_R = 5;

export function createTextFrame(layer: Konva.Layer): TextFrame {
  const rect = new Konva.Rect({ stroke: '#ffffff', strokeWidth: 1, fillEnabled: false, listening: false, visible: false });
  const corners = [0, 1, 2, 3].map(() => new Konva.Rect({
    width: 6, height: 6, offsetX: 3, offsetY: 3, fill: '#000000', stroke: '#ffffff', strokeWidth: 0.5, listening: false, visible: false,
  }));
  // An open arc from the top clockwise through three quarters, with a small arrow head at
  // its left end pointing up along the arc.
  const rotate = new Konva.Shape({
    listening: false, visible: false, stroke: '#ffffff', strokeWidth: 1.2, fill: '#ffffff',
    sceneFunc(ctx, shape) {
      ctx.beginPath();
      ctx.arc(0, 0, ARC_R, -Math.PI / 2, Math.PI, false);
      ctx.strokeShape(shape);
      ctx.beginPath();
      ctx.moveTo(-5, 0);
      ctx.lineTo(-3.5, 3);
      ctx.lineTo(-6.5, 3);
      ctx.closePath();
      ctx.fillShape(shape);
    },
  });
  layer.add(rect, ...corners, rotate);
  return { rect, corners, rotate };
}

export function placeTextFrame(f: TextFrame, node: Konva.Text): void {
  const w = node.width();
  const h = node.height();
  const rot = node.rotation();
  if (!rot) {
    const b = node.getClientRect({ skipShadow: true, skipStroke: true });
    f.rect.setAttrs({ x: b.x, y: b.y, width: b.width, height: b.height, rotation: 0, offsetX: 0, offsetY: 0, visible: true });
    const pts = [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]];
    f.corners.forEach((c, i) => c.setAttrs({ x: pts[i][0], y: pts[i][1], rotation: 0, visible: true }));
    f.rotate.setAttrs({ x: b.x + b.width / 2, y: b.y - HANDLE_GAP, visible: true });
  } else {
    const t = node.getAbsoluteTransform();
    const c = t.point({ x: w / 2, y: h / 2 });
    f.rect.setAttrs({ x: c.x, y: c.y, width: w, height: h, offsetX: w / 2, offsetY: h / 2, rotation: rot, visible: true });
    const local = [{ x: 0, y: 0 }, { x: w, y: 0 }, { x: 0, y: h }, { x: w, y: h }];
    f.corners.forEach((sq, i) => sq.setAttrs({ ...t.point(local[i]), rotation: rot, visible: true }));
    const th = (rot * Math.PI) / 180;
    f.rotate.setAttrs({ x: c.x + (h / 2 + HANDLE_GAP) * Math.sin(th), y: c.y - (h / 2 + HANDLE_GAP) * Math.cos(th), visible: true });
  }
  f.rect.getLayer()?.batchDraw();
}

export function hideTextFrame(f: TextFrame): void {
  for (const n of [f.rect, ...f.corners, f.rotate]) n.visible(false);
  f.rect.getLayer()?.batchDraw();
}

export type FrameZone =
  | { kind: 'corner'; index: number; cursor: string }
  | { kind: 'edge'; cursor: 'move' }
  | { kind: 'inside'; cursor: 'text' }
  | { kind: 'rotate'; cursor: 'grab' }
  | { kind: 'outside' };

const CORNER_R = 14;
const EDGE_R = 6;
const ROTATE_R = 20;

export const toLocal = (node: Konva.Node, p: Point): Point => node.getAbsoluteTransform().copy().invert().point(p);

// The parts of the frame are tried in this order: corner, edge, inside, rotate handle.
export function textFrameZone(f: TextFrame, node: Konva.Text, p: Point): FrameZone {
  const l = toLocal(node, p);
  const W = node.width();
  const H = node.height();
  const corners = [{ x: 0, y: 0 }, { x: W, y: 0 }, { x: 0, y: H }, { x: W, y: H }];
  const ci = corners.findIndex((c) => Math.hypot(l.x - c.x, l.y - c.y) <= CORNER_R);
  if (ci >= 0) return { kind: 'corner', index: ci, cursor: ci === 0 || ci === 3 ? 'nwse-resize' : 'nesw-resize' };
  const alongX = l.x >= 0 && l.x <= W;
  const alongY = l.y >= 0 && l.y <= H;
  if ((alongX && (Math.abs(l.y) <= EDGE_R || Math.abs(l.y - H) <= EDGE_R)) || (alongY && (Math.abs(l.x) <= EDGE_R || Math.abs(l.x - W) <= EDGE_R))) {
    return { kind: 'edge', cursor: 'move' };
  }
  if (l.x > 0 && l.x < W && l.y > 0 && l.y < H) return { kind: 'inside', cursor: 'text' };
  if (f.rotate.visible() && Math.hypot(p.x - f.rotate.x(), p.y - f.rotate.y()) <= ROTATE_R) return { kind: 'rotate', cursor: 'grab' };
  return { kind: 'outside' };
}
