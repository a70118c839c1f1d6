// Operations of AI erase, which comes with later work. The dispatch, the keys and the
// selection rules already call them at the right places; until the tool exists they do
// nothing visible.
import type { Point } from '../types';

export const later = {
  // AI erase: its stroke, brush circle and leaving the mode.
  leaveAiErase(): void {},
  hideAiEraseBrush(): void {},
  showAiEraseBrush(_p: Point): void {},
  startAiEraseStroke(_p: Point): void {},
};
