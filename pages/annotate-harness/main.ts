// A page of its own for the annotation engine: a made-up capture, a region from the address
// (?region=x,y,w,h in page pixels, ?ratio=physical pixels per page pixel) and the annotate
// phase started on it. Automated runs reach the engine through window.__annotate.
import { defineComponent, h, markRaw, onMounted, ref, type Component } from 'vue';

import AiUnsupportedDialog from '../shared/annotation/bars/AiUnsupportedDialog.vue';
import AnnotateSubBar from '../shared/annotation/bars/AnnotateSubBar.vue';
import AnnotateToolbar from '../shared/annotation/bars/AnnotateToolbar.vue';
import { annotationEngine, startAnnotatePhase } from '../shared/annotation/annotate-phase';
import { transparencyBackdrop } from '../shared/annotation/engine/ai-common';
import { aiCutout } from '../shared/annotation/engine/ai-cutout';
import { leaveAiErase, toggleAiErase } from '../shared/annotation/engine/ai-erase';
import { backgroundCanvas, clearBackground, hideShownCanvas, showBackgroundCanvas } from '../shared/annotation/engine/background';
import { exportRegion } from '../shared/annotation/engine/export';
import { redrawRegion } from '../shared/annotation/engine/region-frame';
import { TranslationOverlay } from '../shared/annotation/engine/translate-overlay';
import { translate } from '../shared/i18n/catalog';
import { startPage } from '../shared/page-start';
import { syntheticCapture } from './capture';
import './harness.css';

const q = new URLSearchParams(location.search);
const ratio = Number(q.get('ratio') ?? 2);
const [rx, ry, rw, rh] = (q.get('region') ?? '100,100,200,150').split(',').map(Number);

const calls: string[] = [];
const toasts: string[] = [];
const toast = ref('');
const record = (name: string) => () => void calls.push(name);
const engine = markRaw(annotationEngine({
  actions: {
    copySelection: ({ notify }) => void calls.push(notify ? 'copySelection:notify' : 'copySelection'),
    finishCapture: record('finishCapture'),
    abortCapture: record('abortCapture'),
    saveAs: record('saveAs'),
    quickSave: record('quickSave'),
    pinSelection: record('pinSelection'),
    aiCutout: () => void aiCutout(engine),
    toggleAiErase: () => toggleAiErase(engine),
    translateRegion: () => void translation.translateRegion(),
    showToast: (text) => {
      toasts.push(text);
      toast.value = text;
    },
  },
}));
const translation: TranslationOverlay = new TranslationOverlay({
  engine,
  call: engine.call,
  t: translate,
  showToast: (text) => {
    toasts.push(text);
    toast.value = text;
  },
  log: () => undefined,
  exportBase64: (r) => exportRegion(engine, r).toDataURL('image/png').replace(/^data:image\/png;base64,/, ''),
  leaveAiErase: () => leaveAiErase(engine),
});
const capture = syntheticCapture(Math.round(window.innerWidth * ratio), Math.round(window.innerHeight * ratio));
const ready = ref(false);
let host: HTMLElement | null = null;
const region = () => ({ x: rx, y: ry, w: rw, h: rh });

// A new capture on the same stage, after the overlay's reset of the capture's tool state.
async function restart(): Promise<void> {
  leaveAiErase(engine);
  translation.clear();
  transparencyBackdrop(engine, false);
  toast.value = '';
  Object.assign(engine.store, { currentTool: null, aiEraseActive: false, showToolbar: false, showSubbar: false });
  engine.store.wheelHint.show = false;
  await startAnnotatePhase({
    host: host!, background: capture, region: region(), scaleRatio: ratio, capture: { width: capture.width, height: capture.height },
  });
}

const Root = defineComponent({
  setup() {
    const hostRef = ref<HTMLElement>();
    onMounted(async () => {
      host = hostRef.value!;
      await restart();
      ready.value = true;
    });
    const s = engine.store;
    return () => [
      h('div', { id: 'stage-host', ref: hostRef, 'data-ready': String(ready.value) }),
      h(AnnotateToolbar as Component, { engine }),
      h(AnnotateSubBar as Component, { engine }),
      h(AiUnsupportedDialog as Component, { engine }),
      toast.value ? h('div', { class: 'hint', id: 'toast', style: { left: '50%', top: '24px' } }, toast.value) : null,
      s.sizeHint.show ? h('div', { class: 'hint', id: 'size-hint', style: { left: `${s.sizeHint.left}px`, top: `${s.sizeHint.top}px` } }, s.sizeHint.text) : null,
      s.wheelHint.show ? h('div', { class: 'hint', id: 'wheel-hint', style: { left: `${s.wheelHint.left}px`, top: `${s.wheelHint.top}px` } }, s.wheelHint.text) : null,
    ];
  },
});

void startPage({ kind: 'annotator', root: Root });

if (navigator.webdriver) {
  Object.assign(window, {
    __annotate: {
      engine, calls, toasts, capture, restart,
      redraw: () => redrawRegion(engine),
      // The capture shown under the stage (as the overlay shows a shared-buffer capture), and back.
      showCanvas: (c: HTMLCanvasElement = capture) => showBackgroundCanvas(engine, c, { width: c.width, height: c.height }),
      hideShown: () => hideShownCanvas(engine),
      // The end of a capture: the background gives up its picture.
      clearBackground: () => clearBackground(engine),
      exportPng: () => exportRegion(engine).toDataURL('image/png'),
      exportCanvas: () => exportRegion(engine),
      // RGBA of the exported region at (x, y) and of the capture under it.
      exportedPixel(x: number, y: number) {
        const c = exportRegion(engine);
        return [...c.getContext('2d')!.getImageData(x, y, 1, 1).data];
      },
      // How many pixels of the exported region in a box are close to a colour.
      exportedCount(x: number, y: number, w: number, h: number, rgb: [number, number, number], tolerance = 40) {
        const d = exportRegion(engine).getContext('2d')!.getImageData(x, y, w, h).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) {
          if (Math.abs(d[i] - rgb[0]) + Math.abs(d[i + 1] - rgb[1]) + Math.abs(d[i + 2] - rgb[2]) <= tolerance) n++;
        }
        return n;
      },
      // RGBA of the background picture (the capture, or what the AI tools made of it) at (x, y).
      backgroundPixel(x: number, y: number) {
        const c = document.createElement('canvas');
        c.width = 1;
        c.height = 1;
        const ctx = c.getContext('2d')!;
        ctx.drawImage(backgroundCanvas(engine), -x, -y);
        return [...ctx.getImageData(0, 0, 1, 1).data];
      },
      capturePixel(x: number, y: number) {
        return [...capture.getContext('2d')!.getImageData(x, y, 1, 1).data];
      },
    },
  });
}
