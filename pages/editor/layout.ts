// Where the picture sits on the editor's stage at a zoom, and how the annotations follow it
// from one layout to the next. Plain numbers, so that the rules have tests of their own.

export interface Size {
  width: number;
  height: number;
}

export interface Layout {
  zoom: number; // displayed size over natural size
  dispW: number;
  dispH: number;
  stageW: number;
  stageH: number;
  offX: number;
  offY: number;
}

export const ZOOM_MIN = 10;
export const ZOOM_MAX = 400;
export const ZOOM_STEP = 5;
// The room kept free round a fitted picture.
const FIT_MARGIN = 24;

// The whole picture inside the container, never enlarged.
export function fitZoom(picture: Size, container: Size): number {
  const z = Math.min((container.width - FIT_MARGIN) / picture.width, (container.height - FIT_MARGIN) / picture.height, 1);
  return Number.isFinite(z) && z > 0 ? z : 1;
}

// The largest stage the page draws: every layer of the stage is a canvas of its size, and a
// 4000 × 3000 picture at 400 % would ask for several canvases of 192 million pixels each,
// which the web view cannot make, or makes only after a long stall.
export const MAX_STAGE_AREA = 4096 * 4096;
export const MAX_STAGE_SIDE = 16384;

// The highest zoom percent at which the picture stays within the largest stage (never below
// the lowest zoom).
export function maxPercentFor(picture: Size): number {
  const byArea = Math.sqrt(MAX_STAGE_AREA / (picture.width * picture.height));
  const bySide = Math.min(MAX_STAGE_SIDE / picture.width, MAX_STAGE_SIDE / picture.height);
  const most = Math.floor(Math.min(ZOOM_MAX / 100, byArea, bySide) * 100);
  return Number.isFinite(most) ? Math.max(ZOOM_MIN, most) : ZOOM_MAX;
}

export function clampPercent(percent: number, most = ZOOM_MAX): number {
  if (!Number.isFinite(percent)) return 100;
  return Math.min(most, ZOOM_MAX, Math.max(ZOOM_MIN, Math.round(percent)));
}

export function layoutAt(picture: Size, container: Size, zoom: number): Layout {
  const dispW = Math.max(1, Math.round(picture.width * zoom));
  const dispH = Math.max(1, Math.round(picture.height * zoom));
  const stageW = Math.max(container.width, dispW);
  const stageH = Math.max(container.height, dispH);
  return {
    zoom, dispW, dispH, stageW, stageH,
    offX: Math.round((stageW - dispW) / 2),
    offY: Math.round((stageH - dispH) / 2),
  };
}

// The node of the annotation layer as the move sees it (a Konva node fits).
export interface AttrNode {
  getClassName(): string;
  getAttrs(): Record<string, unknown>;
  setAttrs(attrs: Record<string, unknown>): void;
}

// The lengths that are one figure for both axes.
const UNIFORM_LENGTHS = ['strokeWidth', 'padding', 'pixelSize', 'blurRadius', '_strikeOutlineW'] as const;

const num = (v: unknown, fallback: number): number => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

// Moves every annotation from the old layout to the new one, so that each keeps its place on
// the picture. A point list is relative to its node's position: the position carries the
// offset and the points are only scaled, which leaves a line that was dragged where it was
// on the picture too. Every length a node draws with scales alike, the ones fixed when it was
// made too (a text's margin, an arrow head's base size, a mosaic's blocks): a mosaic whose
// blocks stayed as wide on the screen would show what it hides once the picture is zoomed in.
export function moveAnnotations(nodes: Iterable<AttrNode>, from: Layout, to: Layout): void {
  const fx = to.dispW / from.dispW;
  const fy = to.dispH / from.dispH;
  if (!(Number.isFinite(fx) && fx > 0 && Number.isFinite(fy) && fy > 0)) return;
  const f = (fx + fy) / 2;
  const mapX = (x: number) => to.offX + (x - from.offX) * fx;
  const mapY = (y: number) => to.offY + (y - from.offY) * fy;
  for (const node of nodes) {
    const a = node.getAttrs();
    const next: Record<string, unknown> = { x: mapX(num(a.x, 0)), y: mapY(num(a.y, 0)) };
    if (node.getClassName() === 'Group') {
      next.scaleX = num(a.scaleX, 1) * fx;
      next.scaleY = num(a.scaleY, 1) * fy;
      node.setAttrs(next);
      continue;
    }
    if (Array.isArray(a.points)) {
      next.points = (a.points as number[]).map((v, i) => v * (i % 2 === 0 ? fx : fy));
    } else {
      if (typeof a.width === 'number') next.width = a.width * fx;
      if (typeof a.height === 'number') next.height = a.height * fy;
      if (typeof a.radius === 'number') next.radius = a.radius * fx;
      if (typeof a.radiusX === 'number') next.radiusX = a.radiusX * fx;
      if (typeof a.radiusY === 'number') next.radiusY = a.radiusY * fy;
      if (typeof a.fontSize === 'number') next.fontSize = a.fontSize * fy;
    }
    for (const key of UNIFORM_LENGTHS) if (typeof a[key] === 'number') next[key] = a[key] * f;
    if (typeof a.offsetX === 'number') next.offsetX = a.offsetX * fx;
    if (typeof a.offsetY === 'number') next.offsetY = a.offsetY * fy;
    if (a._arrowKind !== undefined) next._headScale = num(a._headScale, 1) * f;
    node.setAttrs(next);
  }
}

// The format a save writes, from the path's extension; what the web view cannot write (a
// GIF, say) is written as PNG beside the file instead of as PNG bytes under its name.
export const WRITABLE = ['png', 'jpg', 'jpeg', 'webp', 'bmp'] as const;

export interface SaveTarget {
  path: string;
  ext: string;
  // The picture went to a new PNG file beside the one asked for.
  beside: boolean;
}

export function saveTarget(path: string): SaveTarget {
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  const dot = name.lastIndexOf('.');
  const ext = dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
  if ((WRITABLE as readonly string[]).includes(ext)) return { path, ext, beside: false };
  if (!ext) return { path, ext: 'png', beside: false };
  const dir = path.slice(0, path.length - name.length);
  return { path: `${dir}${name.slice(0, dot)}.png`, ext: 'png', beside: true };
}

export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}
