// When the page has painted at its window's size: the native side keeps a new pin's window
// clipped to nothing until then, as before its first frame it would show an unpainted area.

const MAX_FRAMES = 60;

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

// Resolves after the first frame drawn at about w × h CSS pixels (or after MAX_FRAMES frames,
// should the window end up at another size); never while the page does not draw.
export async function paintedAt(w: number, h: number): Promise<void> {
  for (let i = 0; i < MAX_FRAMES; i++) {
    await nextFrame();
    if (Math.abs(window.innerWidth - w) <= 1 && Math.abs(window.innerHeight - h) <= 1) break;
  }
  await nextFrame();
}
