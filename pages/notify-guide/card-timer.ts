// The card's life: it hides itself 9 s after it was shown unless the pointer rests on it,
// fades for 220 ms first, and a ping brings it back at once.
export const AUTO_HIDE_MS = 9000;
export const FADE_MS = 220;

export interface Timers {
  set(fn: () => void, ms: number): number;
  clear(id: number): void;
}

const realTimers: Timers = {
  set: (fn, ms) => window.setTimeout(fn, ms),
  clear: (id) => window.clearTimeout(id),
};

export interface CardTimer {
  start(): void;
  pointerEnter(): void;
  pointerLeave(): void;
  hide(): void;  // the close button, the timer, the settings button
  ping(): void;
}

// `setFading` shows the fade; `hideWindow` hides the window once the fade is over.
export function cardTimer(setFading: (on: boolean) => void, hideWindow: () => void, timers: Timers = realTimers): CardTimer {
  let autoHide: number | null = null;
  let fade: number | null = null;
  const stop = () => {
    if (autoHide !== null) timers.clear(autoHide);
    autoHide = null;
  };
  const start = () => {
    stop();
    autoHide = timers.set(() => hide(), AUTO_HIDE_MS);
  };
  const hide = () => {
    stop();
    if (fade !== null) return;
    setFading(true);
    fade = timers.set(() => {
      fade = null;
      setFading(false);
      hideWindow();
    }, FADE_MS);
  };
  return {
    start,
    pointerEnter: stop,
    pointerLeave: start,
    hide,
    ping() {
      if (fade !== null) timers.clear(fade);
      fade = null;
      setFading(false);
      start();
    },
  };
}
