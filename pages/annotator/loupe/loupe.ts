// The loupe beside the pointer: 15 × 15 capture pixels magnified, the colour under the
// pointer in the chosen format, copied with C.
import type { CommandCall } from '../../shared/command';
import type { AnnotatorStore } from '../../shared/store/annotator-store';
import type { Point } from '../selection/rect-rules';
import {
  CELL, LOUPE_PX, NO_COLOUR, PATCH, colourText, copyPatch, hexOf, loupePosition, nextFormat, pixelUnder,
  type ColourFormat, type PixelSource, type Rgb,
} from './loupe-math';

export interface LoupeStrip { y: number; width: number; height: number; image: CanvasImageSource }

export interface LoupeDeps {
  store: AnnotatorStore;
  call: CommandCall;
  canvas(): HTMLCanvasElement | null;
  viewport(): { width: number; height: number };
  // The capture's physical size, or none before the first picture.
  captureSize(): { width: number; height: number } | null;
  // The capture's own pixels when they are still readable.
  pixels(): PixelSource | null;
  picture(): CanvasImageSource | null;
  strips(): LoupeStrip[];
}

const BAND = 'rgba(32, 128, 240, 0.45)';
const MID = ((PATCH - 1) / 2) * CELL;

export class Loupe {
  format: ColourFormat = 'hex';
  colour: Rgb | null = null;
  private readonly patch = new Uint8ClampedArray(PATCH * PATCH * 4);
  private patchCanvas: HTMLCanvasElement | null = null;

  constructor(private readonly d: LoupeDeps) {}

  hide(): void {
    this.d.store.loupe.show = false;
  }

  update(p: Point): void {
    const size = this.d.captureSize();
    const canvas = this.d.canvas();
    const ctx = canvas?.getContext('2d', { willReadFrequently: true });
    if (!size || !canvas || !ctx || !(this.d.pixels() || this.d.picture() || this.d.strips().length)) return;
    const l = this.d.store.loupe;
    l.show = true;
    const view = this.d.viewport();
    const { px, py } = pixelUnder(p, size, view);
    ctx.clearRect(0, 0, LOUPE_PX, LOUPE_PX);
    ctx.imageSmoothingEnabled = false;
    this.colour = this.fromPixels(ctx, px, py) ?? this.fromPicture(ctx, px, py, size);
    this.crosshair(ctx);
    l.coord = `(${px}, ${py})`;
    l.hex = hexOf(this.colour);
    l.text = colourText(this.colour, this.format);
    Object.assign(l, loupePosition(p, view));
  }

  private fromPixels(ctx: CanvasRenderingContext2D, px: number, py: number): Rgb | null | undefined {
    const src = this.d.pixels();
    if (!src) return undefined;
    const centre = copyPatch(src, px, py, PATCH, this.patch);
    this.patchCanvas ??= document.createElement('canvas');
    const pc = this.patchCanvas;
    pc.width = PATCH;
    pc.height = PATCH;
    pc.getContext('2d')!.putImageData(new ImageData(this.patch, PATCH, PATCH), 0, 0);
    ctx.drawImage(pc, 0, 0, PATCH, PATCH, 0, 0, LOUPE_PX, LOUPE_PX);
    return centre;
  }

  // The part of the picture inside the window, at its place in the loupe; the colour is
  // read back from the loupe's centre.
  private fromPicture(ctx: CanvasRenderingContext2D, px: number, py: number, size: { width: number; height: number }): Rgb | null {
    const half = (PATCH - 1) / 2;
    const x0 = Math.max(0, px - half), y0 = Math.max(0, py - half);
    const x1 = Math.min(size.width, px + half + 1), y1 = Math.min(size.height, py + half + 1);
    if (x1 <= x0 || y1 <= y0) return null;
    const dx = (x0 - (px - half)) * CELL, dy = (y0 - (py - half)) * CELL;
    const picture = this.d.picture();
    if (picture) {
      ctx.drawImage(picture, x0, y0, x1 - x0, y1 - y0, dx, dy, (x1 - x0) * CELL, (y1 - y0) * CELL);
    } else {
      for (const s of this.d.strips()) {
        const top = Math.max(y0, s.y), bottom = Math.min(y1, s.y + s.height);
        if (bottom <= top) continue;
        ctx.drawImage(s.image, x0, top - s.y, x1 - x0, bottom - top, dx, dy + (top - y0) * CELL, (x1 - x0) * CELL, (bottom - top) * CELL);
      }
    }
    try {
      const c = ctx.getImageData(MID + CELL / 2, MID + CELL / 2, 1, 1).data;
      return c[3] === 0 ? null : { r: c[0], g: c[1], b: c[2] };
    } catch {
      return null;
    }
  }

  private crosshair(ctx: CanvasRenderingContext2D): void {
    ctx.fillStyle = BAND;
    ctx.fillRect(0, MID, MID, CELL);
    ctx.fillRect(MID + CELL, MID, LOUPE_PX - MID - CELL, CELL);
    ctx.fillRect(MID, 0, CELL, MID);
    ctx.fillRect(MID, MID + CELL, CELL, LOUPE_PX - MID - CELL);
    ctx.lineWidth = 1;
    ctx.strokeStyle = '#fff';
    ctx.strokeRect(MID - 0.5, MID - 0.5, CELL + 1, CELL + 1);
    ctx.lineWidth = 0.5;
    ctx.strokeStyle = '#000';
    ctx.strokeRect(MID, MID, CELL, CELL);
  }

  // Shift: the next format, while the loupe shows.
  cycleFormat(): boolean {
    const l = this.d.store.loupe;
    if (!l.show) return false;
    this.format = nextFormat(this.format);
    l.text = colourText(this.colour, this.format);
    return true;
  }

  // C: the colour's text onto the clipboard, while the loupe shows; nothing without a colour
  // (a hidden loupe may hold one of an earlier capture).
  copy(): boolean {
    if (!this.d.store.loupe.show) return false;
    const text = colourText(this.colour, this.format);
    if (!this.colour || text === NO_COLOUR) return false;
    this.d.call('set_clipboard_text', { text }).catch(() => undefined);
    return true;
  }
}
