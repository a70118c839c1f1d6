// The square a magnifier enlarges: side 2r / zoom round its centre, kept on the stage, so
// that near an edge it stops following the centre.
import type { Point } from '../types';

export interface Square { x: number; y: number; side: number }

export function magnifierSource(centre: Point, r: number, zoom: number, stage: { width: number; height: number }): Square {
  const side = (2 * r) / zoom;
  const keep = (v: number, max: number) => (max <= 0 ? 0 : Math.max(0, Math.min(max, v)));
  return { x: keep(centre.x - side / 2, stage.width - side), y: keep(centre.y - side / 2, stage.height - side), side };
}
