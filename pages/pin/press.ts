// Two presses close in time and place make a double press: under 300 ms and 10 CSS pixels.
export const DOUBLE_PRESS_MS = 300;
export const DOUBLE_PRESS_PX = 10;

export interface Press {
  t: number;
  x: number;
  y: number;
  shift: boolean;
}

export class DoublePress {
  private last: Press | null = null;

  // Answers the first press of the pair when `p` completes one; the next press then starts
  // a new sequence.
  press(p: Press): Press | null {
    const prev = this.last;
    if (prev && p.t - prev.t < DOUBLE_PRESS_MS && Math.hypot(p.x - prev.x, p.y - prev.y) < DOUBLE_PRESS_PX) {
      this.last = null;
      return prev;
    }
    this.last = p;
    return null;
  }
}
