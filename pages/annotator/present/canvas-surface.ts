// A plain drawing surface for the frozen desktop: one canvas at the capture's physical size,
// stretched over the viewport, and a shade with a hole for the first selection.
import { bgraToImageData } from './pixels';
import type { SharedFrame } from './shared-frames';
import type { LoadedTile } from './tiles';
import type { Point, Rect, Surface } from './present';

export class CanvasSurface implements Surface {
  readonly canvas: HTMLCanvasElement;
  readonly selection: HTMLDivElement;

  constructor(root: HTMLElement) {
    this.canvas = document.createElement('canvas');
    this.canvas.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:100vh;image-rendering:pixelated';
    this.selection = document.createElement('div');
    this.selection.style.cssText =
      'position:fixed;pointer-events:none;box-sizing:border-box;border:2px solid #2f80ff;' +
      'box-shadow:0 0 0 100vmax rgba(0,0,0,0.35);display:none';
    root.append(this.canvas, this.selection);
  }

  private context(width: number, height: number): CanvasRenderingContext2D {
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    const ctx = this.canvas.getContext('2d', { alpha: false });
    if (!ctx) throw new Error('创建截图画布失败');
    ctx.imageSmoothingEnabled = false;
    return ctx;
  }

  reset(): void {
    this.selection.style.display = 'none';
  }

  showPixels(frame: SharedFrame): void {
    if (!frame.buffer) throw new Error('无法采用已释放的 SharedBuffer');
    const ctx = this.context(frame.width, frame.height);
    const image = frame.format === 'rgba8-top-down'
      ? new ImageData(new Uint8ClampedArray(frame.buffer, 0, frame.byteLength), frame.width, frame.height)
      : bgraToImageData(new Uint8Array(frame.buffer, 0, frame.byteLength), frame.width, frame.height);
    ctx.putImageData(image, 0, 0);
  }

  showTiles(tiles: LoadedTile[], width: number, height: number): void {
    const ctx = this.context(width, height);
    for (const t of tiles) ctx.drawImage(t.image, 0, t.tile.y);
  }

  drawBackground(): void {
    // The canvas is the background; drawing happened when the pixels were placed.
  }

  private outline(r: Rect | null): void {
    if (!r) {
      this.selection.style.cssText += ';display:block;left:0;top:0;width:0;height:0;border-width:0';
      return;
    }
    Object.assign(this.selection.style, {
      display: 'block', borderWidth: '2px', left: `${r.x}px`, top: `${r.y}px`, width: `${r.w}px`, height: `${r.h}px`,
    });
  }

  firstSelection(point: Point | null, windows: Rect[]): void {
    const inside = (r: Rect) => point && point.x >= r.x && point.y >= r.y && point.x < r.x + r.w && point.y < r.y + r.h;
    this.outline(windows.find(inside) ?? null);
  }

  applyPreset(rect: Rect): void {
    this.outline(rect);
  }

  clear(): void {
    this.selection.style.display = 'none';
    const ctx = this.canvas.getContext('2d');
    ctx?.clearRect(0, 0, this.canvas.width, this.canvas.height);
  }
}
