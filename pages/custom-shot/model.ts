// The custom-shot window's editing rules, kept apart from the component: position, size with
// an optional locked aspect ratio, delay, and the list of saved sizes. The native side only
// normalises and stores what this sends.
export const POS_MIN = -20000;
export const POS_MAX = 20000;
export const SIZE_MIN = 1;
export const SIZE_MAX = 40000;
export const DELAY_MAX = 60;

export interface Size {
  w: number;
  h: number;
}

export const BUILTIN_SIZES: readonly Size[] = [
  { w: 3840, h: 2160 }, { w: 2560, h: 1440 }, { w: 1920, h: 1080 }, { w: 1600, h: 900 },
  { w: 1280, h: 720 }, { w: 1024, h: 768 }, { w: 800, h: 600 }, { w: 640, h: 480 },
];

export const RATIOS = ['16:9', '16:10', '4:3', '3:2', '1:1', '9:16', '3:4', '2:1', '21:9'] as const;
export const CUSTOM = 'custom';

// A value that is not a finite number counts as 0; halves round upward; then held to bounds.
export function snap(v: unknown, lo: number, hi: number): number {
  const n = typeof v === 'number' && Number.isFinite(v) ? Math.floor(v + 0.5) : 0;
  return Math.min(hi, Math.max(lo, n));
}
export const snapPos = (v: unknown): number => snap(v, POS_MIN, POS_MAX);
export const snapSize = (v: unknown): number => snap(v, SIZE_MIN, SIZE_MAX);

export const sizeKey = (s: Size): string => `${snapSize(s.w)}x${snapSize(s.h)}`;
const BUILTIN_KEYS = new Set(BUILTIN_SIZES.map(sizeKey));
export const isBuiltin = (s: Size): boolean => BUILTIN_KEYS.has(sizeKey(s));

// One decimal, held to 0 … 60; anything else is 0.
export function typedDelay(v: unknown): number {
  if (typeof v !== 'number' || !Number.isFinite(v)) return 0;
  return Math.min(DELAY_MAX, Math.max(0, Math.round(v * 10) / 10));
}

// Saved sizes: objects only, snapped, without built-in sizes or repeats, in order.
export function cleanPresets(list: unknown): Size[] {
  if (!Array.isArray(list)) return [];
  const out: Size[] = [];
  const seen = new Set<string>();
  for (const e of list) {
    if (!e || typeof e !== 'object' || Array.isArray(e)) continue;
    const s = { w: snapSize((e as Record<string, unknown>).w), h: snapSize((e as Record<string, unknown>).h) };
    const k = sizeKey(s);
    if (BUILTIN_KEYS.has(k) || seen.has(k)) continue;
    seen.add(k);
    out.push(s);
  }
  return out;
}

export interface ShotState {
  posOn: boolean;
  x: number;
  y: number;
  sizeOn: boolean;
  w: number;
  h: number;
  ratioOn: boolean;
  ratio: string;
  customRatio: number;
  delayOn: boolean;
  delay: number;
  presets: Size[];
}

export interface Bounds {
  originX: number;
  originY: number;
  width: number;
  height: number;
  monitor: [number, number, number, number] | null;
}

export const initialState = (): ShotState => ({
  posOn: false, x: 0, y: 0, sizeOn: true, w: 1920, h: 1080, ratioOn: false, ratio: '16:9', customRatio: 16 / 9,
  delayOn: false, delay: 0, presets: [],
});

export const initialBounds = (): Bounds => ({ originX: 0, originY: 0, width: 1920, height: 1080, monitor: null });

const sizeRatio = (w: number, h: number): number => (h === 0 ? 1 : w / h);

export function ratioValue(s: ShotState): number {
  if (s.ratio === CUSTOM) return s.customRatio > 0 ? s.customRatio : 1;
  const [a, b] = s.ratio.split(':').map(Number);
  return a > 0 && b > 0 ? a / b : 1;
}

export function applyRatio(s: ShotState, anchor: 'w' | 'h'): void {
  const t = ratioValue(s);
  let W: number, H: number;
  if (anchor === 'w') {
    W = snapSize(s.w);
    H = snapSize(W / t);
    if (H >= SIZE_MAX) {
      H = SIZE_MAX;
      W = snapSize(H * t);
    }
  } else {
    H = snapSize(s.h);
    W = snapSize(H * t);
    if (W >= SIZE_MAX) {
      W = SIZE_MAX;
      H = snapSize(W / t);
    }
  }
  s.w = W;
  s.h = H;
}

export function typeWidth(s: ShotState, v: unknown): void {
  s.w = snapSize(v);
  if (s.ratioOn) applyRatio(s, 'w');
}
export function typeHeight(s: ShotState, v: unknown): void {
  s.h = snapSize(v);
  if (s.ratioOn) applyRatio(s, 'h');
}

export function setLock(s: ShotState, on: boolean): void {
  s.ratioOn = on;
  if (!on) return;
  if (s.ratio === CUSTOM) s.customRatio = sizeRatio(s.w, s.h);
  applyRatio(s, 'w');
}

export function chooseRatio(s: ShotState, ratio: string): void {
  s.ratio = ratio;
  if (ratio === CUSTOM) s.customRatio = sizeRatio(s.w, s.h);
  if (s.ratioOn) applyRatio(s, 'w');
}

export function swap(s: ShotState): void {
  if (!s.sizeOn) return;
  [s.w, s.h] = [s.h, s.w];
  if (!s.ratioOn) return;
  if (s.ratio === CUSTOM) {
    s.customRatio = sizeRatio(s.w, s.h);
    return;
  }
  const [a, b] = s.ratio.split(':');
  const flipped = `${b}:${a}`;
  if ((RATIOS as readonly string[]).includes(flipped)) {
    s.ratio = flipped;
  } else {
    s.ratio = CUSTOM;
    s.customRatio = sizeRatio(s.w, s.h);
  }
}

// A size from the list ("screen" for the monitor under the pointer); the size is never bent
// to a locked ratio: the ratio follows the size instead.
export function chooseSize(s: ShotState, value: string, bounds: Bounds): void {
  s.sizeOn = true;
  if (value === 'screen') {
    if (bounds.monitor) {
      const [mx, my, mw, mh] = bounds.monitor;
      s.w = snapSize(mw);
      s.h = snapSize(mh);
      s.posOn = true;
      s.x = snapPos(mx);
      s.y = snapPos(my);
    } else {
      s.w = snapSize(bounds.width);
      s.h = snapSize(bounds.height);
    }
  } else {
    const [w, h] = value.split('x').map(Number);
    s.w = snapSize(w);
    s.h = snapSize(h);
  }
  if (s.ratioOn) {
    const r = sizeRatio(s.w, s.h);
    if (Math.abs(r - ratioValue(s)) > 0.001) {
      s.ratio = CUSTOM;
      s.customRatio = r;
    }
  }
}

export const currentSizeKnown = (s: ShotState): boolean =>
  isBuiltin(s) || s.presets.some((p) => sizeKey(p) === sizeKey(s));

// The answer of "get_custom_shot_prefs" taken into the page's state.
export function loadPrefs(s: ShotState, p: Record<string, unknown>): void {
  s.posOn = !!p.pos_on;
  s.x = snapPos(p.x);
  s.y = snapPos(p.y);
  s.sizeOn = !!p.size_on;
  s.w = snapSize(p.w);
  s.h = snapSize(p.h);
  s.ratioOn = !!p.ratio_on;
  const r = typeof p.ratio === 'string' ? p.ratio : '';
  s.ratio = (RATIOS as readonly string[]).includes(r) || r === CUSTOM ? r : '16:9';
  if (s.ratio === CUSTOM) s.customRatio = sizeRatio(s.w, s.h);
  s.delayOn = !!p.delay_on;
  s.delay = typeof p.delay_sec === 'number' && Number.isFinite(p.delay_sec) ? Math.min(DELAY_MAX, Math.max(0, p.delay_sec)) : 0;
  s.presets = cleanPresets(p.custom_presets);
}

export function loadBounds(b: Record<string, unknown>): Bounds {
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  const m = Array.isArray(b.monitor) && b.monitor.length === 4 && b.monitor.every((v) => typeof v === 'number')
    ? (b.monitor as [number, number, number, number]) : null;
  return { originX: num(b.origin_x), originY: num(b.origin_y), width: num(b.width), height: num(b.height), monitor: m };
}

// The record the native side stores, in its field order.
export function toPrefs(s: ShotState): Record<string, unknown> {
  return {
    pos_on: s.posOn, x: s.x, y: s.y, size_on: s.sizeOn, w: s.w, h: s.h, ratio_on: s.ratioOn, ratio: s.ratio,
    delay_on: s.delayOn, delay_sec: s.delay, custom_presets: s.presets.map((p) => ({ w: p.w, h: p.h })),
  };
}

export const canCapture = (s: ShotState): boolean => s.sizeOn || s.delayOn;

// Shift with an arrow: ±10 for the pixel fields, ±1 s for the delay.
export const shiftStep = (field: 'x' | 'y' | 'w' | 'h' | 'delay'): number => (field === 'delay' ? 1 : 10);
