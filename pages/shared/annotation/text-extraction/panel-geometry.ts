// Where the overlay's text panel stands: beside the selection on each opening, kept inside
// the window with a margin of 8 after every move, resize and window resize.
export interface PanelBox { left: number; top: number; width: number; height: number }
export interface Viewport { width: number; height: number }
export type Edge = 'n' | 'e' | 's' | 'w' | 'ne' | 'se' | 'sw' | 'nw';

const M = 8;
const clampTo = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), hi);

export function clampPanel(p: PanelBox, win: Viewport): PanelBox {
  const W = Math.max(1, win.width - 2 * M);
  const H = Math.max(1, win.height - 2 * M);
  const width = clampTo(p.width, Math.min(240, W), W);
  const height = clampTo(p.height, Math.min(160, H), H);
  return {
    width, height,
    left: clampTo(p.left, M, Math.max(M, win.width - M - width)),
    top: clampTo(p.top, M, Math.max(M, win.height - M - height)),
  };
}

export function openPanel(sel: { x: number; y: number; w: number; h: number }, win: Viewport): PanelBox {
  const width = Math.min(380, win.width - 2 * M);
  const height = clampTo(sel.h || 360, 160, win.height - 2 * M);
  const right = sel.x + sel.w + 12;
  const left = right + width > win.width ? sel.x - width - 12 : right;
  return clampPanel({ left, top: sel.y, width, height }, win);
}

// A west or north edge keeps the opposite side fixed.
export function resizePanel(start: PanelBox, edge: Edge, dx: number, dy: number, win: Viewport): PanelBox {
  const minW = Math.min(240, win.width - 2 * M);
  const minH = Math.min(160, win.height - 2 * M);
  let { left, top, width, height } = start;
  if (edge.includes('w')) {
    const right = start.left + start.width;
    left = clampTo(start.left + dx, M, right - minW);
    width = right - left;
  } else if (edge.includes('e')) {
    width = clampTo(start.width + dx, minW, win.width - M - left);
  }
  if (edge.includes('n')) {
    const bottom = start.top + start.height;
    top = clampTo(start.top + dy, M, bottom - minH);
    height = bottom - top;
  } else if (edge.includes('s')) {
    height = clampTo(start.height + dy, minH, win.height - M - top);
  }
  return clampPanel({ left, top, width, height }, win);
}
