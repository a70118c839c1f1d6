// Zooming, fading, turning, mirroring, resetting and the thumbnail: each changes the view,
// fits the window to it and says what it did.
import type { PinContext } from './context';
import { displaySize, type Size } from './state';
import { centredPosition, initialView, normalRotation, opacityBy, percent, thumbnailZoom, zoomedBy, zoomLimit } from './view';

export interface ViewActions {
  zoomBy(factor: number): void;
  fadeBy(step: number): void;
  rotateBy(degrees: number): void;
  flip(axis: 'h' | 'v'): void;
  reset(): void;
  toggleThumbnail(): void;
  // Fits the window to the view; after a turn, a reset or the thumbnail the window keeps
  // its centre, after a zoom its top-left corner.
  resize(anchor: 'center' | 'topLeft'): Promise<void>;
}

async function keepCentre(ctx: PinContext, size: Size): Promise<void> {
  const { win, page } = ctx.host;
  const scale = await win.scaleFactor();
  const outer = await win.outerPosition();
  const inner = page.innerSize();
  await win.setLogicalSize(size.w, size.h);
  const p = centredPosition(outer, { w: inner.w * scale, h: inner.h * scale }, size, scale);
  await win.setLogicalPosition(p.x / scale, p.y / scale);
}

export function viewActions(ctx: PinContext): ViewActions {
  const { s } = ctx;
  const { win, t } = ctx.host;

  async function resize(anchor: 'center' | 'topLeft'): Promise<void> {
    const size = displaySize(s);
    try {
      if (anchor === 'center') await keepCentre(ctx, size);
      else await win.setLogicalSize(size.w, size.h);
    } catch {
      await win.setLogicalSize(size.w, size.h).catch(() => undefined);
    }
    ctx.paint();
  }

  return {
    resize,
    zoomBy(factor) {
      const next = zoomedBy(s.view.zoom, factor, zoomLimit(s.base.w, s.base.h, ctx.host.page.dpr()));
      if (next === null) return;
      s.view.zoom = next;
      void resize('topLeft');
      ctx.indicate(percent(next));
    },
    fadeBy(step) {
      const next = opacityBy(s.view.opacity, step);
      if (next === null) return;
      s.view.opacity = next;
      ctx.paint();
      ctx.indicate(percent(next));
    },
    rotateBy(degrees) {
      s.view.rotation = normalRotation(s.view.rotation + degrees);
      void resize('center');
      ctx.indicate(`${s.view.rotation}°`);
    },
    flip(axis) {
      if (axis === 'h') s.view.flipH = !s.view.flipH;
      else s.view.flipV = !s.view.flipV;
      ctx.paint();
      ctx.indicate(t(axis === 'h' ? 'pin.flipH' : 'pin.flipV'));
    },
    reset() {
      Object.assign(s.view, initialView());
      void resize('center');
      ctx.indicate('100%');
    },
    toggleThumbnail() {
      if (!s.thumbnail.on) {
        s.thumbnail.savedZoom = s.view.zoom;
        s.view.zoom = thumbnailZoom(s.base.w, s.base.h);
        s.thumbnail.on = true;
        ctx.indicate(t('pin.thumbnail'));
      } else {
        s.view.zoom = s.thumbnail.savedZoom;
        s.thumbnail.on = false;
        ctx.indicate(percent(s.view.zoom));
      }
      void resize('center');
    },
  };
}
