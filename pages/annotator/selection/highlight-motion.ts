// The highlight's glide to a new target: 20 ms with an ease-out curve, or a jump.
import type { Rect } from './rect-rules';

export const HOVER_ANIM_MS = 20;

// The setting's value is only tested for being positive.
export const hoverAnimFrom = (value: unknown): number => (typeof value === 'number' && value > 0 ? HOVER_ANIM_MS : 0);

export const easeOut = (t: number): number => t * (2 - t);

export function interpolate(from: Rect, to: Rect, t: number): Rect {
  const k = easeOut(Math.max(0, Math.min(1, t)));
  return {
    x: from.x + (to.x - from.x) * k, y: from.y + (to.y - from.y) * k,
    w: from.w + (to.w - from.w) * k, h: from.h + (to.h - from.h) * k,
  };
}

export interface FrameClock {
  now(): number;
  request(cb: () => void): number;
  cancel(id: number): void;
}

// Moves a drawn rectangle towards its target once per frame; a new target starts from
// wherever the drawing is.
export class HighlightMotion {
  drawn: Rect | null = null;
  private frame: number | null = null;

  constructor(private readonly clock: FrameClock, private readonly draw: (r: Rect) => void) {}

  get running(): boolean { return this.frame !== null; }

  stop(): void {
    if (this.frame !== null) this.clock.cancel(this.frame);
    this.frame = null;
  }

  forget(): void {
    this.stop();
    this.drawn = null;
  }

  moveTo(target: Rect, durationMs: number): void {
    this.stop();
    const from = this.drawn;
    if (!from || durationMs <= 0) return this.show(target);
    const start = this.clock.now();
    const step = () => {
      const t = (this.clock.now() - start) / durationMs;
      if (t >= 1) {
        this.frame = null;
        return this.show(target);
      }
      this.show(interpolate(from, target, t));
      this.frame = this.clock.request(step);
    };
    this.frame = this.clock.request(step);
  }

  private show(r: Rect): void {
    this.drawn = r;
    this.draw(r);
  }
}
