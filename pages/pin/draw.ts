// Paints the pin's picture on its canvas as the view says: zoomed, turned about its centre,
// mirrored and faded, over a checkerboard where the picture has transparent pixels.
import { checkerPattern } from '../shared/checker';
import { displaySize, type PinState } from './state';

export function drawPin(c: HTMLCanvasElement, s: PinState, dpr: number): void {
  const { w, h } = displaySize(s);
  c.style.width = `${w}px`;
  c.style.height = `${h}px`;
  c.width = Math.max(1, Math.round(w * dpr));
  c.height = Math.max(1, Math.round(h * dpr));
  const ctx = c.getContext('2d');
  if (!ctx) return;
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  ctx.clearRect(0, 0, w, h);
  const img = s.picture;
  if (!img) return;
  const { view } = s;
  const dw = s.base.w * view.zoom;
  const dh = s.base.h * view.zoom;
  ctx.translate(w / 2, h / 2);
  ctx.rotate((view.rotation * Math.PI) / 180);
  ctx.scale(view.flipH ? -1 : 1, view.flipV ? -1 : 1);
  ctx.globalAlpha = view.opacity;
  if (s.hasAlpha) {
    const pattern = checkerPattern(ctx);
    if (pattern) {
      ctx.fillStyle = pattern;
      ctx.fillRect(-dw / 2, -dh / 2, dw, dh);
    }
  }
  ctx.drawImage(img, -dw / 2, -dh / 2, dw, dh);
}
