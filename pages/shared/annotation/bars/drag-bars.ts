// Dragging the floating bars (and the emoji panel) by an empty spot.
import type { AnnotatorStore, Position } from '../../store/annotator-store';

// A press on one of these never drags: it belongs to the control.
const CONTROLS = 'button, input, select, textarea, [role="tab"], .colour-tile, .emoji-cell';

export const startsDrag = (target: EventTarget | null) =>
  !(target instanceof Element) || !target.closest(CONTROLS);

export function dragBars(e: PointerEvent, get: () => Position, set: (p: Position) => void): void {
  e.preventDefault();
  e.stopPropagation();
  const start = { x: e.clientX, y: e.clientY };
  const from = { ...get() };
  const body = document.body;
  const cursor = body.style.cursor;
  body.style.cursor = 'move';
  const move = (ev: PointerEvent) => set({ left: Math.round(from.left + ev.clientX - start.x), top: Math.round(from.top + ev.clientY - start.y) });
  const up = () => {
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', up);
    body.style.cursor = cursor;
  };
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', up);
}

// Either bar drags both; the other keeps the offset it had at the press.
export function dragBothBars(store: AnnotatorStore, which: 'toolbarPos' | 'subbarPos', e: PointerEvent): void {
  if (!startsDrag(e.target)) return;
  const other = which === 'toolbarPos' ? 'subbarPos' : 'toolbarPos';
  const dx = store[other].left - store[which].left;
  const dy = store[other].top - store[which].top;
  dragBars(e, () => store[which], (p) => {
    store[which] = p;
    store[other] = { left: p.left + dx, top: p.top + dy };
  });
}
