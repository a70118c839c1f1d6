// The pin's host in its web page: the native bridge, its own window, the document.
import { nextTick } from 'vue';

import type { Translate } from '../shared/i18n/catalog';
import { encodePng } from '../shared/outputs/encode';
import { ownWindow, shellOps } from '../shared/shell-ops';
import { drawPin } from './draw';
import type { PinHost } from './host';
import { pinNative } from './native';
import { hasTransparency, loadPicture, naturalCanvas } from './picture';
import { renderTextPicture } from './text-picture';

export interface PinElements {
  canvas(): HTMLCanvasElement | null;
  card(): HTMLElement | null;
}

const dpr = () => window.devicePixelRatio || 1;

export function browserPinHost(t: Translate, el: PinElements): PinHost {
  return {
    native: pinNative(),
    win: ownWindow(),
    shell: shellOps(),
    t,
    pictures: {
      load: loadPicture,
      hasTransparency,
      text: renderTextPicture,
      rgba(img) {
        const c = naturalCanvas(img);
        const ctx = c.getContext('2d');
        if (!ctx) throw new Error('无法建立画布');
        return { data: ctx.getImageData(0, 0, c.width, c.height).data, width: c.width, height: c.height };
      },
      png: (img) => encodePng(naturalCanvas(img)),
    },
    page: {
      search: () => location.search,
      dpr,
      innerSize: () => ({ w: window.innerWidth, h: window.innerHeight }),
      fontFamily: () => getComputedStyle(document.body).fontFamily || 'sans-serif',
      now: () => Date.now(),
      paint(s) {
        const c = el.canvas();
        if (c) drawPin(c, s, dpr());
      },
      // One pixel more each way, so that the card's rounded size never clips it.
      async measureCard() {
        await nextTick();
        const r = el.card()?.getBoundingClientRect();
        return { w: Math.ceil(r?.width ?? 0) + 1, h: Math.ceil(r?.height ?? 0) + 1 };
      },
    },
  };
}
