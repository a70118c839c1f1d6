// Where the Esc confirmation sits: the centre of the monitor under the pointer, else of the
// active monitor, else of the window.
import type { MonitorBox } from '../selection/rect-rules';

export function escCentre(underPointer: MonitorBox | null, active: MonitorBox | null, view: { width: number; height: number }) {
  const m = underPointer ?? active;
  if (m) return { x: m.left + m.width / 2, y: m.top + m.height / 2 };
  return { x: view.width / 2, y: view.height / 2 };
}
