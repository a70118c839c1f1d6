// Held-key motion: a key acts once at its press, waits 700 ms (or until the system's own
// key repeat starts), then moves ever faster up to 900 stage pixels per second.
export interface HeldKey {
  pressedAt: number;
  accelStart: number | null;
  fraction: number;
  repeating: boolean;
}

export const HOLD_DELAY_MS = 700;
export const MAX_FRAME_MS = 50;
export const FIRST_FRAME_MS = 16;

export const heldKey = (now: number): HeldKey => ({ pressedAt: now, accelStart: null, fraction: 0, repeating: false });

// Stage pixels per second, t ms after the acceleration began.
export const holdSpeed = (t: number) => Math.min(900, 60 + 0.9 * t);

export const frameDt = (now: number, previous: number | null) =>
  previous === null ? FIRST_FRAME_MS : Math.min(MAX_FRAME_MS, now - previous);

// The whole units this frame applies; `scale` turns stage pixels into units (the pixel
// ratio for pointer keys, which count physical pixels).
export function advanceHeldKey(k: HeldKey, now: number, dt: number, scale = 1): number {
  if (k.accelStart === null) {
    if (now - k.pressedAt < HOLD_DELAY_MS && !k.repeating) return 0;
    k.accelStart = now;
  }
  k.fraction += (holdSpeed(now - k.accelStart) * scale * dt) / 1000;
  const units = Math.floor(k.fraction);
  k.fraction -= units;
  return units;
}
