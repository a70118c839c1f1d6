// Operations of the tools that come with later work: mosaic, blur and magnifier; step and
// emoji stamps; AI erase. The dispatch, the keys and the
// selection rules already call them at the right places; until their tools exist they do
// nothing visible, and nodes of their kinds are never made.
import type Konva from 'konva';

import type { Point } from '../types';

export const later = {
  // Mosaic and magnifier (pictures of what lies under them).
  finishMosaic(area: Konva.Rect): void { area.destroy(); },
  finishMagnifier(area: Konva.Rect): void { area.destroy(); },
  rerenderMosaic(_node: Konva.Node): void {},
  applyMosaicFilter(_node: Konva.Node): void {},
  sampleMagnifier(_node: Konva.Node): void {},
  refitMagnifier(_node: Konva.Node): void {},
  styleMagnifierBorder(_node: Konva.Node): void {},
  // Stamps: the preview that follows the pointer, placement at release, bitmap caching.
  rebuildStampPreview(): void {},
  removeStampPreview(): void {},
  placeStamp(_p: Point): void {},
  cacheStamp(_node: Konva.Node): void {},
  // AI erase: its stroke, brush circle and leaving the mode.
  leaveAiErase(): void {},
  hideAiEraseBrush(): void {},
  showAiEraseBrush(_p: Point): void {},
  startAiEraseStroke(_p: Point): void {},
};
