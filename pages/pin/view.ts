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

// The new zoom, or null when it does not change (at a limit).
export function zoomedBy(zoom: number, factor: number): number | null {
  const next = clampZoom(zoom * factor);
  return next === zoom ? null : next;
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
