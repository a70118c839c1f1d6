// Wires the presenting road into the overlay page: the native events, the shared-buffer hook
// the web-process extension calls, and the ready report once the listeners stand.
import { invoke } from '../../shared/bridge';
import { listen } from '../../shared/events';
import { CanvasSurface } from './canvas-surface';
import { Presenter, type Surface } from './present';
import { loadImage } from './tiles';

interface SharedHook {
  __vantrixSharedBuffer?: (buffer: ArrayBuffer, description: string) => void;
}

export const SCHEME_BASE = 'screenshot://localhost';

// The whole page shown or hidden (the root element's CSS visibility).
export function setDocumentVisible(visible: boolean): void {
  document.documentElement.style.visibility = visible ? '' : 'hidden';
}

// `warmUp` runs before the ready report and answers its duration in milliseconds.
export function mountPresenter(
  root: HTMLElement,
  surface: Surface = new CanvasSurface(root),
  warmUp: () => Promise<number> = async () => 0,
): Presenter {
  const log = (msg: string) => void invoke('dbg_log', { msg }).catch(() => {});
  const presenter = new Presenter({
    call: (...call) => invoke(...call),
    log,
    now: () => performance.now(),
    nextFrame: () => new Promise((resolve) => requestAnimationFrame(() => resolve())),
    loadImage,
    schemeBase: SCHEME_BASE,
    viewport: () => ({ width: window.innerWidth, height: window.innerHeight }),
    dpr: () => window.devicePixelRatio || 1,
    setDocumentVisible,
    surface,
  });
  (globalThis as SharedHook).__vantrixSharedBuffer = (buffer, description) => presenter.onSharedBuffer(buffer, description);
  listen<number>('screenshot-shared-unavailable', (id) => presenter.onSharedUnavailable(id));
  listen<Record<string, unknown>>('screenshot-ready', (p) => void presenter.onScreenshotReady(p));
  window.addEventListener('pointermove', (e) => presenter.pointerMoved({ x: e.clientX, y: e.clientY }));
  void warmUp()
    .then((prewarmMs) => invoke('annotator_ready', { prewarmMs }))
    .catch((err) => log(`[截图引擎预热] annotator_ready 握手失败: ${err instanceof Error ? err.message : String(err)}`));
  return presenter;
}
