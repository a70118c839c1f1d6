// The annotation engine's editor functions: one picture file on the stage, laid out at a
// zoom, saved back in the format its name asks for, cleared. A file that cannot be read or
// decoded leaves the picture and the annotations that were there.
import type Konva from 'konva';

import type { OpCall } from '../shared/shell-ops';
import { base64ToBytes, encodeImage } from '../shared/outputs/encode';
import { SAVE_FILTERS } from '../shared/outputs/formats';
import { fitTransparencyBackdrop, transparencyBackdrop } from '../shared/annotation/engine/ai-common';
import { leaveAiErase } from '../shared/annotation/engine/ai-erase';
import { setBackgroundPicture } from '../shared/annotation/engine/background';
import { placeBarsSoon } from '../shared/annotation/engine/bars';
import type { AnnotationEngine } from '../shared/annotation/engine/engine';
import { exportRegion } from '../shared/annotation/engine/export';
import { fitMagnifierPattern } from '../shared/annotation/engine/magnifier';
import { hideOutline } from '../shared/annotation/engine/outlines';
import { recacheMosaic } from '../shared/annotation/engine/mosaic';
import { dropSelection, placeSelectionAids } from '../shared/annotation/engine/selection';
import { cacheStamp } from '../shared/annotation/engine/stamps';
import { holdsWholeFile, mimeOf } from './picture-bytes';
import { clampPercent, fitZoom, layoutAt, maxPercentFor, moveAnnotations, saveTarget, ZOOM_STEP, type Layout, type Size } from './layout';

export const OPEN_FILTERS = [{ name: '图片文件', extensions: ['png', 'jpg', 'jpeg', 'webp', 'bmp', 'gif'] }];
export const SAVE_AS_DEFAULT = 'Vantrix_edited.png';
export const IMAGE_CLEARED = 'editor-image-cleared';

export interface SavedFile {
  path: string;
  // Written as PNG beside the file asked for, whose format cannot be written.
  beside: boolean;
}

export interface EditorFiles {
  op: OpCall;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
  writeNewFile(path: string, bytes: Uint8Array): Promise<string>;
}

function decode(bytes: Uint8Array): Promise<HTMLImageElement> {
  const mime = mimeOf(bytes);
  if (!holdsWholeFile(bytes, mime)) return Promise.reject(new Error('decode'));
  const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: mime }));
  const img = new Image();
  return new Promise<HTMLImageElement>((resolve, reject) => {
    img.onload = () => (img.naturalWidth > 0 && img.naturalHeight > 0 ? resolve(img) : reject(new Error('empty')));
    img.onerror = () => reject(new Error('decode'));
    img.src = url;
  }).finally(() => URL.revokeObjectURL(url));
}

// The stage length of `pixels` picture pixels at the ratio. A render's bitmap takes
// floor(length × ratio) pixels, so a length that falls short by a rounding of the division
// would lose the last row or column: it is raised by the least step that keeps them.
function stageLength(pixels: number, ratio: number): number {
  let length = pixels / ratio;
  while (Math.floor(length * ratio) < pixels) length += length * Number.EPSILON;
  return length;
}

// Should the render at the ratio still miss the picture's own size, its pixels are copied
// one for one: scaling it to the size would resample every row of the picture.
function exactSize(canvas: HTMLCanvasElement, size: Size): HTMLCanvasElement {
  if (canvas.width === size.width && canvas.height === size.height) return canvas;
  const out = document.createElement('canvas');
  out.width = size.width;
  out.height = size.height;
  out.getContext('2d')?.drawImage(canvas, 0, 0);
  return out;
}

export class EditorImage {
  private picture: Size | null = null;
  private current: Layout | null = null;
  private percent = 100;

  // Told every new zoom percent.
  onZoom: (percent: number) => void = () => undefined;
  // Told every layout applied, and every stage reset (a new picture, a cleared canvas).
  onLayout: (layout: Layout & { ratio: number }) => void = () => undefined;
  onStageReset: () => void = () => undefined;
  // Layers besides the annotations whose nodes follow the picture when it is laid out anew.
  followingLayers: () => Array<Konva.Layer | null> = () => [];

  constructor(private readonly eng: AnnotationEngine, private readonly files: EditorFiles) {}

  private container(): Size {
    const host = this.eng.container?.parentElement ?? this.eng.container;
    const w = host?.clientWidth ?? 0;
    const h = host?.clientHeight ?? 0;
    if (w > 0 && h > 0) return { width: w, height: h };
    return { width: this.eng.stage?.width() ?? 1, height: this.eng.stage?.height() ?? 1 };
  }

  hasImage(): boolean {
    return !!this.picture;
  }

  currentZoom(): number {
    return this.percent;
  }

  layout(): (Layout & { ratio: number }) | null {
    if (!this.current || !this.picture) return null;
    return { ...this.current, ratio: this.picture.width / this.current.dispW };
  }

  async load(path: string): Promise<Size> {
    let img: HTMLImageElement;
    try {
      const b64 = await this.files.op<string>('fs.readFile', { path });
      img = await decode(base64ToBytes(b64));
    } catch (e) {
      const why = e instanceof Error ? e.message : String(e);
      if (why === 'decode' || why === 'empty') {
        this.eng.log('[标注] 图片加载失败：无法解码或加载 Blob URL', 'warn');
        throw new Error('图片加载失败');
      }
      throw e;
    }
    // Only a picture that decoded replaces the one shown.
    const size = { width: img.naturalWidth, height: img.naturalHeight };
    this.eng.resetStage();
    this.onStageReset();
    this.picture = size;
    const fit = fitZoom(size, this.container());
    this.percent = clampPercent(fit * 100);
    this.onZoom(this.percent);
    const lay = layoutAt(size, this.container(), fit);
    this.eng.stage!.size({ width: lay.stageW, height: lay.stageH });
    setBackgroundPicture(this.eng, img, size);
    this.apply(lay);
    this.eng.enterAnnotate();
    this.eng.store.showToolbar = true;
    return size;
  }

  // The layout as the picture is drawn. The pixel ratio comes from the width alone, so the
  // picture is drawn at its own size over that ratio, not at the rounded height: a render at
  // the ratio then has the picture's rows one for one, where a row more or less would have
  // it resampled on saving. Annotations move by these sizes, so that they follow the picture.
  private drawn(lay: Layout): Layout {
    const ratio = this.picture!.width / lay.dispW;
    return { ...lay, dispW: stageLength(this.picture!.width, ratio), dispH: stageLength(this.picture!.height, ratio) };
  }

  private apply(lay: Layout): void {
    const eng = this.eng;
    const st = eng.stage!;
    if (st.width() !== lay.stageW || st.height() !== lay.stageH) st.size({ width: lay.stageW, height: lay.stageH });
    const shown = this.drawn(lay);
    eng.background.node?.setAttrs({ x: lay.offX, y: lay.offY, width: shown.dispW, height: shown.dispH });
    eng.layers.background.batchDraw();
    fitTransparencyBackdrop(eng);
    eng.setRegion({ x: lay.offX, y: lay.offY, w: shown.dispW, h: shown.dispH });
    eng.pixelRatio = this.picture!.width / lay.dispW;
    this.current = lay;
    this.onLayout({ ...lay, ratio: eng.pixelRatio });
  }

  private relayout(zoom: number): void {
    if (!this.picture || !this.current) {
      const c = this.container();
      this.eng.stage?.size(c);
      return;
    }
    const eng = this.eng;
    const from = this.drawn(this.current);
    const next = layoutAt(this.picture, this.container(), zoom);
    this.apply(next);
    const to = this.drawn(next);
    // The undone and erased nodes are off the layer; redo brings them back where they lie on
    // the picture, not where they lay in the old layout.
    const annotations = [...eng.layers.annotation.getChildren(), ...eng.history.redo];
    moveAnnotations(annotations, from, to);
    // Their bitmaps were drawn for the old layout: a mosaic's cache would cover part of its
    // area only and leave the rest in clear, a magnifier's picture would no longer fill its
    // circle, and a stamp would keep its old size.
    for (const node of annotations) {
      recacheMosaic(eng, node);
      fitMagnifierPattern(node);
      cacheStamp(eng, node);
    }
    eng.layers.annotation.batchDraw();
    // An arrow still being built click by click keeps its fixed points on the picture.
    const building = eng.polyline.shape;
    if (building) {
      moveAnnotations([building], from, to);
      eng.layers.preview.batchDraw();
    }
    for (const layer of this.followingLayers()) {
      if (!layer) continue;
      moveAnnotations(layer.getChildren() as unknown as Konva.Node[], from, to);
      layer.batchDraw();
    }
    if (this.eng.transformer) placeSelectionAids(this.eng);
    // The pointer's previews belong to where it found a node; its next move shows them again.
    if (this.eng.outlines) for (const o of [this.eng.outlines.textHover, this.eng.outlines.move]) hideOutline(o);
    placeBarsSoon(this.eng);
  }

  setZoom(percent: number): number {
    const p = clampPercent(percent, this.picture ? maxPercentFor(this.picture) : undefined);
    if (!this.picture || p === this.percent) return this.percent;
    this.percent = p;
    this.relayout(p / 100);
    this.onZoom(p);
    return p;
  }

  stepZoom(direction: 1 | -1): number {
    return this.setZoom(this.percent + direction * ZOOM_STEP);
  }

  refit(): number {
    this.relayout(this.current?.zoom ?? this.percent / 100);
    return this.current?.zoom ?? 1;
  }

  async openDialog(): Promise<{ path: string; width: number; height: number } | null> {
    const chosen = await this.files.op<string | string[] | null>('dialog.open', { filters: OPEN_FILTERS });
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!path) return null;
    const size = await this.load(path);
    return { path, ...size };
  }

  // The whole picture at its own resolution, in the format the name asks for. A format the
  // web view cannot write goes as PNG to a new file beside it, never as PNG under its name.
  async saveTo(path: string): Promise<SavedFile> {
    if (!this.picture || !this.current) throw new Error('没有打开的图片');
    const target = saveTarget(path);
    const canvas = exactSize(exportRegion(this.eng, this.eng.region), this.picture);
    const bytes = await encodeImage(canvas, target.ext, -1);
    if (target.beside) return { path: await this.files.writeNewFile(target.path, bytes), beside: true };
    await this.files.writeFile(target.path, bytes);
    return { path: target.path, beside: false };
  }

  async saveAs(): Promise<SavedFile | null> {
    if (!this.picture) throw new Error('没有打开的图片');
    const chosen = await this.files.op<string | null>('dialog.save', { defaultPath: SAVE_AS_DEFAULT, filters: SAVE_FILTERS });
    if (!chosen) return null;
    return this.saveTo(chosen);
  }

  clear(): void {
    if (!this.picture) return;
    const eng = this.eng;
    leaveAiErase(eng);
    eng.resetStage();
    this.onStageReset();
    this.picture = null;
    this.current = null;
    this.percent = 100;
    const s = eng.store;
    Object.assign(s, { showToolbar: true, showSubbar: false, currentTool: null, aiEraseActive: false });
    s.wheelHint.show = false;
    dropSelection(eng);
    eng.actions.hideLoupe?.();
    transparencyBackdrop(eng, false);
    window.dispatchEvent(new Event(IMAGE_CLEARED));
  }
}
