// The mosaic tool: an image of what lies under its rectangle, pixelated or blurred by the
// library's filters. The picture is taken once per move or resize; kind and strength
// changes only filter the stored picture again.
import Konva from 'konva';

import { backgroundReady } from './background';
import { composeUnder } from './compose';
import { areaRect } from './draw-tools';
import { commitNode } from './history-ops';
import { isMosaic } from './markers';
import type { AnnotationEngine } from './engine';

const MIN_SIDE = 5;

// The filters work on the node's bitmap cache, drawn at the picture's resolution.
function refreshCache(eng: AnnotationEngine, node: Konva.Image): void {
  node.clearCache();
  node.cache({ pixelRatio: eng.pixelRatio, imageSmoothingEnabled: false });
}

export function applyMosaicFilter(eng: AnnotationEngine, node: Konva.Node): void {
  if (!isMosaic(node)) return;
  const img = node as Konva.Image;
  const s = eng.store;
  const kind = s.mosaicKind;
  if (kind === 'blur') {
    img.filters([Konva.Filters.Blur]);
    img.blurRadius(s.mosaicVal.blur);
  } else {
    img.filters([Konva.Filters.Pixelate, mergeEdgeBlocks]);
    img.pixelSize(Math.max(2, s.mosaicVal.mosaic));
  }
  img.setAttr('_mkind', kind);
  if (!img.isCached()) refreshCache(eng, img);
}

// The library's blocks start at the top-left corner, so the last column and row of blocks
// can be down to one pixel wide: a one-pixel column is averaged along one axis only, and a
// one-pixel corner block is the original pixel itself. A partial last block therefore takes
// the colour of the full block before it.
function mergeEdgeBlocks(this: Konva.Node, data: ImageData, ratio = 1): void {
  const size = Math.ceil((this as Konva.Image).pixelSize() * ratio);
  const { width, height, data: px } = data;
  const lastX = width > size && width % size ? width - (width % size) : width;
  const lastY = height > size && height % size ? height - (height % size) : height;
  for (let y = 0; y < height; y++) {
    const fromY = y >= lastY ? lastY - 1 : y;
    for (let x = y >= lastY ? 0 : lastX; x < width; x++) {
      const fromX = x >= lastX ? lastX - 1 : x;
      const to = (y * width + x) * 4;
      const from = (fromY * width + fromX) * 4;
      px[to] = px[from];
      px[to + 1] = px[from + 1];
      px[to + 2] = px[from + 2];
      px[to + 3] = px[from + 3];
    }
  }
}

export function finishMosaic(eng: AnnotationEngine, area: Konva.Rect): void {
  const { x, y, w, h } = areaRect(area);
  area.destroy();
  eng.layers.preview.batchDraw();
  if (w < MIN_SIDE || h < MIN_SIDE || !backgroundReady(eng)) return;
  const node = new Konva.Image({ x, y, width: w, height: h, image: undefined, draggable: true, _isMosaic: true });
  node.image(composeUnder(eng, x, y, w, h, null));
  eng.layers.annotation.add(node);
  applyMosaicFilter(eng, node);
  commitNode(eng, node);
}

// The stored picture still covers the node's area after the node was scaled with a new
// layout of the stage; only the cache, drawn at the old size and ratio, is made again.
// Left as it was, it would cover part of the area only, and leave the rest in clear.
export function recacheMosaic(eng: AnnotationEngine, node: Konva.Node): void {
  if (isMosaic(node)) refreshCache(eng, node as Konva.Image);
}

export function rerenderMosaic(eng: AnnotationEngine, node: Konva.Node): void {
  if (!backgroundReady(eng) || !isMosaic(node)) return;
  const img = node as Konva.Image;
  const box = img.getClientRect({ relativeTo: eng.layers.annotation, skipShadow: true, skipStroke: true });
  img.position(box);
  img.size(box);
  img.scale({ x: 1, y: 1 });
  img.image(composeUnder(eng, box.x, box.y, box.width, box.height, img));
  refreshCache(eng, img);
  applyMosaicFilter(eng, img);
  eng.layers.annotation.batchDraw();
}
