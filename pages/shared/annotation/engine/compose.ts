// The picture of a stage rectangle at the picture's resolution: the background with every
// annotation drawn over it, except one node (the mosaic or magnifier that asks for it).
import type Konva from 'konva';

import { withBackgroundLayer } from './background';
import type { AnnotationEngine } from './engine';

export function composeUnder(eng: AnnotationEngine, x: number, y: number, w: number, h: number, node: Konva.Node | null): HTMLCanvasElement {
  const p = eng.pixelRatio;
  const out = document.createElement('canvas');
  out.width = Math.max(1, Math.round(w * p));
  out.height = Math.max(1, Math.round(h * p));
  const ctx = out.getContext('2d')!;
  const rect = { x, y, width: w, height: h, pixelRatio: p, imageSmoothingEnabled: false };
  const draw = (c: HTMLCanvasElement) => ctx.drawImage(c, 0, 0, out.width, out.height);
  draw(withBackgroundLayer(eng, () => eng.layers.background.toCanvas(rect)));
  const wasVisible = node?.visible();
  node?.visible(false);
  try {
    draw(eng.layers.annotation.toCanvas(rect));
  } finally {
    if (node) node.visible(wasVisible ?? true);
  }
  return out;
}
