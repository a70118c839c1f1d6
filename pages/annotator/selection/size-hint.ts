// The size hint above a selection: its physical size, kept inside the active monitor.
import type { MonitorBox, Rect } from './rect-rules';

export interface SizeHint { text: string; left: number; top: number }

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

export function sizeHintFor(r: Rect, scaleRatio: number, monitor: MonitorBox | null): SizeHint {
  const text = `${Math.round(r.w * scaleRatio)} × ${Math.round(r.h * scaleRatio)}`;
  let left = r.x, top = r.y - 27;
  if (monitor) {
    left = clamp(left, monitor.left + 4, monitor.left + monitor.width - 96);
    top = clamp(top, monitor.top + 4, monitor.top + monitor.height - 22);
  } else {
    left = Math.max(0, left);
    top = Math.max(0, top);
  }
  return { text, left, top };
}
