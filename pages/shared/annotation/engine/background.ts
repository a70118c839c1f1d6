// The picture under the annotations: one picture, or strips of the capture, stretched over
// the stage; and the background as one picture for every reader of its pixels.
import Konva from 'konva';

import type { AnnotationEngine } from './engine';

export interface Strip { y: number; width: number; height: number; image: CanvasImageSource }
export interface PictureSize { width: number; height: number }

export interface Background {
  picture: CanvasImageSource | null;
  strips: Strip[];
  size: PictureSize;
  node: Konva.Node | null;
}

export const emptyBackground = (): Background => ({ picture: null, strips: [], size: { width: 0, height: 0 }, node: null });

function imageNode(image: CanvasImageSource, rect: { x: number; y: number; width: number; height: number }): Konva.Image {
  return new Konva.Image({ image, ...rect, listening: false, perfectDrawEnabled: false });
}

function show(eng: AnnotationEngine, node: Konva.Node): void {
  const layer = eng.layers.background;
  eng.background.node?.destroy();
  eng.background.node = node;
  layer.add(node as Konva.Image);
  node.moveToBottom();
  if (eng.mode === 'screenshot') layer.imageSmoothingEnabled(false);
  layer.batchDraw();
}

export function setBackgroundPicture(eng: AnnotationEngine, picture: CanvasImageSource, size: PictureSize): void {
  const st = eng.stage!;
  eng.background.picture = picture;
  eng.background.strips = [];
  eng.background.size = { ...size };
  show(eng, imageNode(picture, { x: 0, y: 0, width: st.width(), height: st.height() }));
}

export function setBackgroundStrips(eng: AnnotationEngine, strips: Strip[], size: PictureSize): void {
  const st = eng.stage!;
  const k = st.height() / size.height;
  const group = new Konva.Group({ listening: false });
  for (const s of strips) group.add(imageNode(s.image, { x: 0, y: s.y * k, width: st.width(), height: s.height * k }));
  eng.background.picture = null;
  eng.background.strips = [...strips];
  eng.background.size = { ...size };
  show(eng, group);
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
  const canvas = document.createElement('canvas');
  canvas.width = bg.size.width;
  canvas.height = bg.size.height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('创建截图物化画布失败');
  ctx.imageSmoothingEnabled = false;
  for (const s of bg.strips) ctx.drawImage(s.image, 0, s.y);
  bg.picture = canvas;
  return canvas;
}

export const backgroundReady = (eng: AnnotationEngine) =>
  !!eng.background.node && (!!eng.background.picture || eng.background.strips.length > 0);
