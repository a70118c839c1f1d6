// How a pin comes up: a pin of a selection shows its picture in the window the native side
// already placed; a pasted pin asks for its content (a picture, a text or a colour), sizes
// itself to it and then asks to be placed, where it was when it is a restored one. The
// colour card's open state is remembered natively.
import type { PinContext } from './context';
import type { PastePayload } from './native';
import { pinParams, pinPictureUrl } from './params';
import { displaySize } from './state';
import { normalRotation } from './view';

export const ENTRANCE_MS = 2500;

export interface PinStart {
  start(): Promise<void>;
  toggleCard(): Promise<void>;
  dispose(): void;
}

export function pinStart(ctx: PinContext): PinStart {
  const { s } = ctx;
  const { native, win, pictures, page } = ctx.host;
  const closeWindow = () => win.close().catch(() => undefined);
  let phaseTimer: ReturnType<typeof setTimeout> | undefined;

  async function fitCard(): Promise<void> {
    const size = await page.measureCard();
    s.base.w = size.w;
    s.base.h = size.h;
  }

  async function startColour(payload: PastePayload): Promise<void> {
    s.color = payload.hex ?? '#000000';
    s.colorMode = true;
    s.cardExpanded = await native.cardExpanded().catch(() => false);
    await fitCard();
    const { label, cx, cy } = s.params;
    if (payload.restore) await native.placeAt(label, payload.restore.x, payload.restore.y, s.base.w, s.base.h);
    else await native.place(label, cx, cy, s.base.w, s.base.h);
  }

  async function startPaste(): Promise<void> {
    const p = s.params;
    let payload: PastePayload;
    try {
      payload = await native.pasteContent(p.label);
    } catch (e) {
      console.error('获取贴图内容失败', e);
      await closeWindow();
      return;
    }
    if (payload.kind === 'color') return startColour(payload);
    const dpr = page.dpr();
    if (payload.kind === 'image') {
      let img: HTMLImageElement;
      try {
        img = await pictures.load(s.pictureUrl);
      } catch {
        await closeWindow();
        return;
      }
      s.picture = img;
      s.hasAlpha = pictures.hasTransparency(img);
      s.base.w = img.naturalWidth / dpr;
      s.base.h = img.naturalHeight / dpr;
    } else {
      const text = pictures.text(payload.text ?? '', page.fontFamily(), dpr);
      s.picture = await pictures.load(text.dataUrl);
      s.base.w = text.width;
      s.base.h = text.height;
    }
    const r = payload.restore;
    if (r) {
      s.view.zoom = r.scale;
      s.view.rotation = normalRotation(r.rotation);
      s.view.flipH = r.flip_h;
      s.view.flipV = r.flip_v;
      s.view.opacity = r.opacity;
      ctx.paint();
      const size = displaySize(s);
      await native.placeAt(p.label, r.x, r.y, size.w, size.h);
    } else {
      ctx.paint();
      await native.place(p.label, p.cx, p.cy, s.base.w, s.base.h);
    }
  }

  async function startSelectionPin(): Promise<void> {
    try {
      s.picture = await pictures.load(s.pictureUrl);
      s.hasAlpha = pictures.hasTransparency(s.picture);
    } catch {
      s.picture = null; // the window stays, empty
    }
    const inner = page.innerSize();
    s.base.w = inner.w;
    s.base.h = inner.h;
    ctx.paint();
  }

  return {
    async start() {
      const own = await win.label().catch(() => '');
      s.params = pinParams(page.search(), own);
      s.pictureUrl = pinPictureUrl(s.params.label, page.now());
      try {
        if (s.params.paste) await startPaste();
        else await startSelectionPin();
      } catch (e) {
        console.error('贴图启动失败', e);
        // A paste pin that never comes up must not stay as a hidden window: it would keep its
        // content's place among the live pins, and every later paste of it would show nothing.
        if (s.params.paste) await closeWindow();
      }
      phaseTimer = setTimeout(() => (s.phase = 'static'), ENTRANCE_MS);
    },
    async toggleCard() {
      s.cardExpanded = !s.cardExpanded;
      void native.setCardExpanded(s.cardExpanded).catch(() => undefined);
      await fitCard();
      await win.setLogicalSize(s.base.w, s.base.h).catch(() => undefined);
    },
    dispose: () => clearTimeout(phaseTimer),
  };
}
