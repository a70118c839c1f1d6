// The pieces every pin action works on: the state, the host, and the two page effects they
// share (repainting, and the short-lived indicator of what just changed).
import type { PinHost } from './host';
import type { PinState } from './state';

export const INDICATOR_MS = 1500;

export interface PinContext {
  s: PinState;
  host: PinHost;
  paint(): void;
  indicate(text: string): void;
  dispose(): void;
}

export function pinContext(s: PinState, host: PinHost): PinContext {
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    s,
    host,
    paint: () => host.page.paint(s),
    indicate(text) {
      s.indicator.text = text;
      s.indicator.shown = true;
      clearTimeout(timer);
      timer = setTimeout(() => (s.indicator.shown = false), INDICATOR_MS);
    },
    dispose: () => clearTimeout(timer),
  };
}
