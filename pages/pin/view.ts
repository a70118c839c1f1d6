// The pin's view: zoom, opacity, turn and mirror, the thumbnail, and the window size they
// give. Rounding here takes halves upward.

export const ZOOM_MIN = 0.1;
export const ZOOM_MAX = 5;
export const OPACITY_MIN = 0.1;
export const OPACITY_MAX = 1;
export const ZOOM_IN = 1.08;
export const ZOOM_OUT = 0.92;
export const OPACITY_STEP = 0.05;
export const THUMBNAIL_SIDE = 160;

export interface PinView {
  zoom: number;
  opacity: number;
  rotation: number; // 0, 90, 180 or 270
  flipH: boolean;
  flipV: boolean;
}

export const initialView = (): PinView => ({ zoom: 1, opacity: 1, rotation: 0, flipH: false, flipV: false });

export const roundHalfUp = (v: number) => Math.floor(v + 0.5);
export const round3 = (v: number) => roundHalfUp(v * 1000) / 1000;
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export const clampZoom = (z: number) => clamp(round3(z), ZOOM_MIN, ZOOM_MAX);

// How large a pin may be drawn, in device pixels. Past about 150 million pixels here a pin's
// page draws black, and past 2^29 its web process ends, picture and all; the side stays within
// the largest texture of common GL drivers.
export const MAX_AREA_PIXELS = 2 ** 27;
export const MAX_SIDE_PIXELS = 16384;

// The zoom a picture of this size may go up to: 5, or less for one that would pass those
// limits first (a 6000 × 4000 photo at about 2.36 at pixel ratio 1).
export function zoomLimit(baseW: number, baseH: number, dpr: number): number {
  const w = baseW * dpr;
  const h = baseH * dpr;
  if (!(w > 0 && h > 0)) return ZOOM_MAX;
  const most = Math.min(MAX_SIDE_PIXELS / Math.max(w, h), Math.sqrt(MAX_AREA_PIXELS / (w * h)));
  return clamp(Math.floor(most * 1000) / 1000, ZOOM_MIN, ZOOM_MAX);
}

// The new zoom, or null when it does not change (at a limit); `most` is the picture's own
// upper limit. A zoom in never makes the picture smaller.
export function zoomedBy(zoom: number, factor: number, most = ZOOM_MAX): number | null {
  const next = Math.min(clampZoom(zoom * factor), Math.max(ZOOM_MIN, most));
  return next === zoom || (factor > 1 && next < zoom) ? null : next;
}

export function opacityBy(opacity: number, step: number): number | null {
  const next = clamp(round3(opacity + step), OPACITY_MIN, OPACITY_MAX);
  return next === opacity ? null : next;
}

export const normalRotation = (r: number) => (((r % 360) + 360) % 360);

export function thumbnailZoom(baseW: number, baseH: number): number {
  const side = Math.max(baseW, baseH);
  return clampZoom(side === 0 ? 1 : THUMBNAIL_SIDE / side);
}

export const percent = (v: number) => `${roundHalfUp(v * 100)}%`;

// The window's content size: the zoomed picture, turned.
export function displayedSize(baseW: number, baseH: number, v: Pick<PinView, 'zoom' | 'rotation'>): { w: number; h: number } {
  const dw = baseW * v.zoom;
  const dh = baseH * v.zoom;
  return v.rotation === 90 || v.rotation === 270 ? { w: dh, h: dw } : { w: dw, h: dh };
}

// Where the window goes so that its centre stays put after a resize (physical pixels).
export function centredPosition(
  outer: { x: number; y: number },
  innerPhysical: { w: number; h: number },
  newLogical: { w: number; h: number },
  scale: number,
): { x: number; y: number } {
  const L = roundHalfUp(newLogical.w * scale);
  const H = roundHalfUp(newLogical.h * scale);
  return { x: roundHalfUp(outer.x + (innerPhysical.w - L) / 2), y: roundHalfUp(outer.y + (innerPhysical.h - H) / 2) };
}
