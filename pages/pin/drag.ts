// A press that becomes a window move once the pointer has moved a little with the button
// held: a press that does not move stays a click for the page (and a half of a double
// press), which a move started at once would take away from it.
export const DRAG_SLOP_PX = 3;

export class PressToDrag {
  private from: { x: number; y: number } | null = null;

  constructor(private readonly start: () => void) {}

  down(x: number, y: number): void {
    this.from = { x, y };
  }

  move(x: number, y: number, buttons: number): void {
    if (!this.from) return;
    if ((buttons & 1) === 0) {
      this.from = null;
      return;
    }
    if (Math.hypot(x - this.from.x, y - this.from.y) >= DRAG_SLOP_PX) {
      this.from = null;
      this.start();
    }
  }

  up(): void {
    this.from = null;
  }
}
