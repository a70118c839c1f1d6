// The selection phase drawn on the annotation engine's stage: the shade with the highlight
// cut out of it (the engine's shade) and the outline. The outline is drawn by page elements
// in the selection-outline layer's place, as the shade is (see rect-boxes.ts); on the
// recording tabs it is a marching white-and-black dash in that layer itself.
import Konva from 'konva';

import type { AnnotationEngine } from '../../shared/annotation/engine/engine';
import { restoreLayer } from '../../shared/annotation/engine/layers';
import { hideBoxes, makeBoxes, placeAlong, placeBefore } from '../../shared/annotation/engine/rect-boxes';
import type { Rect } from './rect-rules';
import type { SelectionDrawing } from './selection-phase';

const BLUE = '#2080f0';
const RECORD_RED = '#ff3b30';
const STROKE = 3;
const MARCH_STEP_MS = 40;

export class StageSelectionDrawing implements SelectionDrawing {
  private readonly solid = makeBoxes(BLUE);
  private readonly recordFrame = makeBoxes(RECORD_RED);
  private dashes: [Konva.Rect, Konva.Rect] | null = null;
  private march: Konva.Animation | null = null;
  // A rectangle has been drawn since the drawings were last cleared.
  drawn = false;

  constructor(private readonly eng: AnnotationEngine, private readonly onChange: () => void = () => {}) {}

  private get recordingTab(): boolean {
    const t = this.eng.store.tab;
    return t === 'rec' || t === 'gif';
  }

  private layer(): Konva.Layer | null {
    return this.eng.layers?.regionFrame ?? null;
  }

  private placeSolid(layer: Konva.Layer, r: Rect): void {
    placeBefore(this.solid, layer.getStage().content, layer.getNativeCanvasElement());
    placeAlong(this.solid, r, STROKE, this.eng.prefs.cornerRadius, BLUE);
  }

  // The dashes of the recording tabs, made again when a stage reset destroyed them.
  private dashNodes(): Konva.Rect[] {
    const layer = this.layer();
    if (!layer) return [];
    const radius = this.eng.prefs.cornerRadius;
    restoreLayer(layer);
    if (!this.dashes || !this.dashes[0].getParent()) {
      const make = (stroke: string, offset: number) =>
        new Konva.Rect({ stroke, strokeWidth: 2, dash: [6, 6], dashOffset: offset, listening: false });
      this.dashes = [make('#ffffff', 0), make('#000000', 6)];
      layer.add(...this.dashes);
    }
    this.startMarch(layer);
    this.dashes.forEach((d) => d.cornerRadius(radius).visible(true));
    return this.dashes;
  }

  private startMarch(layer: Konva.Layer): void {
    if (this.march) return;
    this.march = new Konva.Animation((frame) => {
      const n = Math.floor((frame?.time ?? 0) / MARCH_STEP_MS) % 12;
      this.dashes?.[0].dashOffset(-n);
      this.dashes?.[1].dashOffset(6 - n);
    }, layer);
    this.march.start();
  }

  private stopMarch(): void {
    this.march?.stop();
    this.march = null;
  }

  show(r: Rect | null): void {
    const eng = this.eng;
    eng.layers.shade?.visible(true);
    eng.setRegion(r && r.w > 0 && r.h > 0 ? r : null);
    const layer = this.layer();
    if (!r) {
      this.hideOutline();
    } else if (this.recordingTab) {
      hideBoxes(this.solid);
      for (const n of this.dashNodes()) n.setAttrs({ x: r.x, y: r.y, width: r.w, height: r.h });
      layer?.batchDraw();
      this.drawn = true;
    } else if (layer) {
      this.hideDashes();
      this.placeSolid(layer, r);
      this.drawn = true;
    }
    this.onChange();
  }

  private hideDashes(): void {
    this.stopMarch();
    if (!this.dashes?.some((d) => d.visible())) return;
    this.dashes.forEach((d) => d.visible(false));
    this.layer()?.batchDraw();
  }

  // Also when the annotate phase takes over: its own frame replaces the outline.
  hideOutline(): void {
    hideBoxes(this.solid);
    this.hideDashes();
  }

  clear(keepFullShade: boolean): void {
    const eng = this.eng;
    if (!eng.stage) return;
    eng.setRegion(null);
    eng.layers.shade?.visible(keepFullShade);
    this.hideOutline();
    this.drawn = false;
    this.onChange();
  }

  // The armed or recorded region's frame, wholly outside the region so that no pixel of it
  // is in the recording; null removes it.
  armedFrame(r: Rect | null): void {
    const layer = this.layer();
    if (!r || !layer) {
      hideBoxes(this.recordFrame);
      return;
    }
    placeBefore(this.recordFrame, layer.getStage().content, layer.getNativeCanvasElement());
    const half = STROKE / 2;
    placeAlong(this.recordFrame, { x: r.x - half, y: r.y - half, w: r.w + STROKE, h: r.h + STROKE }, STROKE, 0, RECORD_RED);
    this.onChange();
  }

  // The shade around an armed region, without the selection's outline.
  shadeAround(r: Rect): void {
    this.eng.layers.shade?.visible(true);
    this.eng.setRegion(r);
    this.hideOutline();
    this.onChange();
  }

  setCursor(cursor: string): void {
    this.eng.setCursorTemporarily(cursor);
  }
}
