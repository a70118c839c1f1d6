// The engine's fixed layers, bottom to top, and their compaction: the stage spans the whole
// virtual desktop and lives from capture to capture, so a layer with nothing to show is
// shrunk to 1 × 1 instead of kept at full size.
import Konva from 'konva';

import type { EngineMode } from '../types';

export interface Layers {
  // The editor's transparency backdrop, under everything; made the first time it is shown.
  checker: Konva.Layer | null;
  background: Konva.Layer;
  annotation: Konva.Layer;
  textSelection: Konva.Layer;
  caret: Konva.Layer;
  shade: Konva.Layer | null;
  regionFrame: Konva.Layer | null;
  transformer: Konva.Layer;
  preview: Konva.Layer;
  cursor: Konva.Layer;
}

export function createLayers(stage: Konva.Stage, mode: EngineMode): Layers {
  const layer = (listening: boolean) => {
    const l = new Konva.Layer({ listening });
    stage.add(l);
    return l;
  };
  const screenshot = mode === 'screenshot';
  return {
    checker: null,
    background: layer(false),
    annotation: layer(true),
    textSelection: layer(false),
    caret: layer(false),
    shade: screenshot ? layer(false) : null,
    regionFrame: screenshot ? layer(false) : null,
    transformer: layer(true),
    preview: layer(false),
    cursor: layer(false),
  };
}

export const allLayers = (l: Layers): Konva.Layer[] =>
  [l.checker, l.background, l.annotation, l.textSelection, l.caret, l.shade, l.regionFrame, l.transformer, l.preview, l.cursor]
    .filter((x): x is Konva.Layer => !!x);

// White handles show on any background when their layer is blended by "difference".
export function blendDifference(layer: Konva.Layer): void {
  layer.getNativeCanvasElement().style.mixBlendMode = 'difference';
}

export const isCompacted = (layer: Konva.Layer) => !!layer.getAttr('_vantrixCompact');

// The library keeps the hit canvas of a layer that does not hit-test released. A compacted
// layer is shrunk again when a resize of the stage has given it the stage's size.
export function compactLayer(layer: Konva.Layer): void {
  if (!isCompacted(layer)) {
    layer.setAttr('_vantrixWasListening', layer.listening());
    layer.listening(false);
    layer.setAttr('_vantrixCompact', true);
  }
  layer.getCanvas().setSizeIfChanged(1, 1);
}

export function restoreLayer(layer: Konva.Layer): void {
  if (!isCompacted(layer)) return;
  const stage = layer.getStage();
  layer.getCanvas().setSize(stage.width(), stage.height());
  layer.setAttr('_vantrixCompact', false);
  layer.listening(!!layer.getAttr('_vantrixWasListening'));
}
