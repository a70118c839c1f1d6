// Operations of the tools that come with later work: the text tool and its editor; AI erase.
// The dispatch, the keys and the selection rules already call them at the right places;
// until their tools exist they do nothing visible, and nodes of their kinds are never made.
import type Konva from 'konva';

import type { Point } from '../types';

export const later = {
  // Text: the geometric hit test that reaches older texts, and the in-canvas editor.
  textHitTest(_p: Point): Konva.Node | null { return null; },
  textEditing(): boolean { return false; },
  endTextEdit(): void {},
  applyTextStyle(_node: Konva.Node): void {},
  setTextFontSize(_size: number): void {},
  setTextFontFamily(_family: string): void {},
  textTool(_p: Point): void {},
  // AI erase: its stroke, brush circle and leaving the mode.
  leaveAiErase(): void {},
  hideAiEraseBrush(): void {},
  showAiEraseBrush(_p: Point): void {},
  startAiEraseStroke(_p: Point): void {},
};
