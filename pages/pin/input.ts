// The mouse, the wheel, the keys and the context menu on a pin. A double press closes the
// pin (with Shift it toggles the thumbnail), the middle button resets the view, a press
// that moves drags the window; the wheel zooms, with Ctrl it fades.
import type { PinContext } from './context';
import { PressToDrag } from './drag';
import { pinKeyAction } from './keys';
import type { PinActions } from './pin-actions';
import { DoublePress } from './press';
import { viewable } from './state';
import type { ViewActions } from './view-actions';
import { OPACITY_STEP, ZOOM_IN, ZOOM_OUT } from './view';

export interface PinInput {
  canvasDown(e: MouseEvent): void;
  canvasMove(e: MouseEvent): void;
  canvasUp(): void;
  wheel(e: WheelEvent): void;
  key(e: KeyboardEvent): void;
  contextMenu(e: MouseEvent): void;
  // Runs a menu entry after closing the menu.
  runMenu(action: () => unknown): void;
  closeMenu(): void;
  startDrag(): void;
  // Follows the window's keys, wheel and context menu; answers the function that stops.
  listen(target: Window): () => void;
}

export function pinInput(ctx: PinContext, view: ViewActions, pin: PinActions): PinInput {
  const { s } = ctx;
  const startDrag = () => void ctx.host.win.startDragging().catch(() => undefined);
  const presses = new DoublePress();
  const drag = new PressToDrag(startDrag);

  const input: PinInput = {
    startDrag,
    closeMenu: () => (s.menu.open = false),
    runMenu(action) {
      s.menu.open = false;
      void action();
    },
    canvasDown(e) {
      s.menu.open = false;
      if (e.button === 1) {
        e.preventDefault();
        view.reset();
        return;
      }
      if (e.button !== 0) return;
      const first = presses.press({ t: e.timeStamp, x: e.clientX, y: e.clientY, shift: e.shiftKey });
      if (first) {
        drag.up();
        if (e.shiftKey || first.shift) view.toggleThumbnail();
        else void pin.close();
        return;
      }
      drag.down(e.screenX, e.screenY);
    },
    canvasMove: (e) => drag.move(e.screenX, e.screenY, e.buttons),
    canvasUp: () => drag.up(),
    wheel(e) {
      e.preventDefault();
      if (!viewable(s)) return;
      const down = e.deltaY > 0;
      if (e.ctrlKey || e.metaKey) view.fadeBy(down ? -OPACITY_STEP : OPACITY_STEP);
      else view.zoomBy(down ? ZOOM_OUT : ZOOM_IN);
    },
    key(e) {
      const hit = pinKeyAction({ key: e.key, ctrl: e.ctrlKey || e.metaKey, shift: e.shiftKey }, s.menu.open, viewable(s));
      if (!hit) return;
      if (hit.preventDefault) e.preventDefault();
      const a = hit.action;
      switch (a.kind) {
        case 'closeMenu': s.menu.open = false; break;
        case 'close': void pin.close(); break;
        case 'destroy': void pin.destroy(); break;
        case 'opacity': view.fadeBy(a.step); break;
        case 'zoom': view.zoomBy(a.factor); break;
        case 'rotate': view.rotateBy(a.by); break;
        case 'flip': view.flip(a.axis); break;
      }
    },
    contextMenu(e) {
      e.preventDefault();
      s.menu.x = e.clientX;
      s.menu.y = e.clientY;
      s.menu.open = true;
    },
    listen(target) {
      const key = (e: KeyboardEvent) => input.key(e);
      const wheel = (e: WheelEvent) => input.wheel(e);
      const menu = (e: MouseEvent) => input.contextMenu(e);
      target.addEventListener('keydown', key);
      target.addEventListener('wheel', wheel, { passive: false });
      target.addEventListener('contextmenu', menu);
      return () => {
        target.removeEventListener('keydown', key);
        target.removeEventListener('wheel', wheel);
        target.removeEventListener('contextmenu', menu);
      };
    },
  };
  return input;
}
