// The picture under the annotations: one picture, or strips of the capture, stretched over
// the stage; and the background as one picture for every reader of its pixels.
//
// A canvas can also be shown as it is, under the stage, with the background layer hidden:
// drawing a full-screen GPU canvas into the layer's 2D canvas reads every pixel back from the
// GPU, which on a software renderer costs more than the rest of the road to the screen. The
// layer keeps its node, so that renders of the stage (the exported picture) still have it;
// those renders draw into canvases of their own, so the hidden layer's canvas shrinks to
// 1 × 1 meanwhile instead of holding a second desktop-sized bitmap.
import Konva from 'konva';

import type { Rect } from '../types';
import { newCanvas } from './canvas';
import type { AnnotationEngine } from './engine';
import { compactLayer, restoreLayer } from './layers';

export interface Strip { y: number; width: number; height: number; image: CanvasImageSource }
export interface PictureSize { width: number; height: number }

export interface Background {
  picture: CanvasImageSource | null;
  strips: Strip[];
  size: PictureSize;
  node: Konva.Node | null;
  // The canvas shown under the stage in place of the background layer, or none.
  shown: HTMLCanvasElement | null;
}

export const emptyBackground = (): Background =>
  ({ picture: null, strips: [], size: { width: 0, height: 0 }, node: null, shown: null });

function imageNode(image: CanvasImageSource, rect: { x: number; y: number; width: number; height: number }): Konva.Image {
  return new Konva.Image({ image, ...rect, listening: false, perfectDrawEnabled: false });
}

// `redraw` false: the caller draws the layer itself, at once (a batched draw would come on top).
// `underStage`: the picture is shown under the stage, so the layer's own canvas stays small.
function show(eng: AnnotationEngine, node: Konva.Node, redraw = true, underStage = false): void {
  const layer = eng.layers.background;
  hideShownCanvas(eng);
  if (underStage) compactLayer(layer);
  else restoreLayer(layer);
  eng.background.node?.destroy();
  eng.background.node = node;
  layer.add(node as Konva.Image);
  node.moveToBottom();
  if (eng.mode === 'screenshot') layer.imageSmoothingEnabled(false);
  if (redraw) layer.batchDraw();
}

export function setBackgroundPicture(eng: AnnotationEngine, picture: CanvasImageSource, size: PictureSize, redraw = true,
  underStage = false): void {
  const st = eng.stage!;
  eng.background.picture = picture;
  eng.background.strips = [];
  eng.background.size = { ...size };
  show(eng, imageNode(picture, { x: 0, y: 0, width: st.width(), height: st.height() }), redraw, underStage);
}

// The canvas as the background, shown under the stage at the stage's size.
export function showBackgroundCanvas(eng: AnnotationEngine, canvas: HTMLCanvasElement, size: PictureSize): void {
  setBackgroundPicture(eng, canvas, size, false, true);
  const st = eng.stage!;
  const content = st.content;
  if (canvas.parentElement !== content) {
    // A renderer made again after a lost context brings a new canvas: the old one goes.
    content.querySelectorAll(':scope > canvas[data-picture]').forEach((old) => old.remove());
    canvas.dataset.picture = '';
    content.insertBefore(canvas, content.firstChild);
  }
  // Set only when it changes: a new style costs the compositor the canvas's layer.
  const style = `position:absolute;left:0;top:0;width:${st.width()}px;height:${st.height()}px;pointer-events:none`;
  if (canvas.style.cssText !== style) canvas.style.cssText = style;
  eng.background.shown = canvas;
  eng.layers.background.visible(false);
}

// The picture leaves the background (the capture ended): the layer keeps nothing of it, and a
// canvas shown under the stage is hidden until it shows the next picture. Left visible, it
// would be read back from the renderer for the next frame of the page, the whole desktop's
// size of it, only to paint what the capture left in it.
export function clearBackground(eng: AnnotationEngine): void {
  hideShownCanvas(eng);
  const bg = eng.background;
  bg.node?.destroy();
  bg.node = null;
  bg.picture = null;
  bg.strips = [];
  eng.layers.background.clear();
}

// The background layer takes over again. The shown canvas stays in the page, for the next
// capture's picture; it is hidden when `hide` asks: for a picture that may not cover it, and
// when the capture ends.
export function hideShownCanvas(eng: AnnotationEngine, hide = true): void {
  const shown = eng.background.shown;
  if (!shown) return;
  if (hide) shown.style.visibility = 'hidden';
  eng.background.shown = null;
  eng.layers.background.visible(true);
}

// Runs `render` with the background layer in the stage's renders even while the picture is
// shown under the stage.
export function withBackgroundLayer<T>(eng: AnnotationEngine, render: () => T): T {
  if (!eng.background.shown) return render();
  const layer = eng.layers.background;
  layer.visible(true);
  try {
    return render();
  } finally {
    layer.visible(false);
  }
}

export function setBackgroundStrips(eng: AnnotationEngine, strips: Strip[], size: PictureSize, redraw = true): void {
  const st = eng.stage!;
  const k = st.height() / size.height;
  const group = new Konva.Group({ listening: false });
  for (const s of strips) group.add(imageNode(s.image, { x: 0, y: s.y * k, width: st.width(), height: s.height * k }));
  eng.background.picture = null;
  eng.background.strips = [...strips];
  eng.background.size = { ...size };
  show(eng, group, redraw);
}

const naturalSize = (p: CanvasImageSource): PictureSize => {
  const any = p as { naturalWidth?: number; naturalHeight?: number; width?: unknown; height?: unknown };
  const w = any.naturalWidth ?? (typeof any.width === 'number' ? any.width : 0);
  const h = any.naturalHeight ?? (typeof any.height === 'number' ? any.height : 0);
  return { width: w, height: h };
};

export function replaceBackground(eng: AnnotationEngine, picture: CanvasImageSource): void {
  const size = naturalSize(picture);
  if (!size.width || !size.height) throw new Error('替换背景图尺寸异常');
  const old = eng.background.node;
  const st = eng.stage!;
  const rect = eng.mode === 'editor' && old
    ? old.getClientRect({ relativeTo: st })
    : { x: 0, y: 0, width: st.width(), height: st.height() };
  eng.background.picture = picture;
  eng.background.strips = [];
  eng.background.size = size;
  show(eng, imageNode(picture, rect));
}

export function backgroundCanvas(eng: AnnotationEngine): CanvasImageSource {
  const bg = eng.background;
  if (bg.picture) return bg.picture;
  if (!bg.strips.length || !bg.size.width || !bg.size.height) throw new Error('截图背景尚未就绪');
  const { canvas, ctx } = newCanvas(bg.size.width, bg.size.height, '创建截图物化画布失败');
  ctx.imageSmoothingEnabled = false;
  for (const s of bg.strips) ctx.drawImage(s.image, 0, s.y);
  bg.picture = canvas;
  return canvas;
}

// The background's own pixels in `place` (background pixels, as answerPlace gives them), one
// for one: the picture an AI action changes, without the annotations drawn over it, which
// stay where they are above whatever comes back.
export function backgroundPart(eng: AnnotationEngine, place: Rect): HTMLCanvasElement {
  const source = backgroundCanvas(eng);
  const { canvas, ctx } = newCanvas(place.w, place.h);
  const { width, height } = eng.background.size;
  ctx.drawImage(source, -place.x, -place.y, width, height);
  return canvas;
}

export const backgroundReady = (eng: AnnotationEngine) =>
  !!eng.background.node && (!!eng.background.picture || eng.background.strips.length > 0);
