// The selection phase drawn on the annotation engine's stage: the shade with the highlight
// cut out of it (the engine's shade layer) and the outline (the selection-outline layer).
// On the recording tabs the outline is a marching white-and-black dash.
import Konva from 'konva';

import type { AnnotationEngine } from '../../shared/annotation/engine/engine';
import type { Rect } from './rect-rules';
import type { SelectionDrawing } from './selection-phase';

const BLUE = '#2080f0';
const MARCH_STEP_MS = 40;

export class StageSelectionDrawing implements SelectionDrawing {
  private solid: Konva.Rect | null = null;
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

  // The nodes of the outline, made again when a stage reset destroyed them.
  private nodes(): Konva.Rect[] {
    const layer = this.layer();
    if (!layer) return [];
    const radius = this.eng.prefs.cornerRadius;
    if (this.recordingTab) {
      if (!this.dashes || !this.dashes[0].getParent()) {
        const make = (stroke: string, offset: number) =>
          new Konva.Rect({ stroke, strokeWidth: 2, dash: [6, 6], dashOffset: offset, listening: false });
        this.dashes = [make('#ffffff', 0), make('#000000', 6)];
        layer.add(...this.dashes);
      }
      this.startMarch(layer);
      this.solid?.visible(false);
      this.dashes.forEach((d) => d.cornerRadius(radius).visible(true));
      return this.dashes;
    }
    this.stopMarch();
    this.dashes?.forEach((d) => d.visible(false));
    if (!this.solid || !this.solid.getParent()) {
      this.solid = new Konva.Rect({ stroke: BLUE, strokeWidth: 3, listening: false });
      layer.add(this.solid);
    }
    this.solid.cornerRadius(radius).visible(true);
    return [this.solid];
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
    } else {
      for (const n of this.nodes()) n.setAttrs({ x: r.x, y: r.y, width: r.w, height: r.h });
      layer?.batchDraw();
      this.drawn = true;
    }
    this.onChange();
  }

  private hideOutline(): void {
    this.stopMarch();
    this.solid?.visible(false);
    this.dashes?.forEach((d) => d.visible(false));
    this.layer()?.batchDraw();
  }

  clear(keepFullShade: boolean): void {
    const eng = this.eng;
    if (!eng.stage) return;
    eng.setRegion(null);
    eng.layers.shade?.visible(keepFullShade);
    eng.layers.shade?.batchDraw();
    this.hideOutline();
    this.drawn = false;
    this.onChange();
  }

  setCursor(cursor: string): void {
    this.eng.setCursorTemporarily(cursor);
  }
}
