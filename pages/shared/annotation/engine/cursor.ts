// The pointer's look over the stage: the tool's default cursor, and the stroke cursor of
// pen, arrow and highlighter brush, which is rebuilt when colour or width changes while it
// is on and written to the stage only when it differs from the one shown.
import { currentWidth } from '../../store/tool-setters';
import { ERASER_CURSOR, strokeCursor } from '../stroke-cursor';
import type { AnnotationEngine } from './engine';

export function setCursor(eng: AnnotationEngine, cursor: string): void {
  const el = eng.stage?.container();
  if (el && el.style.cursor !== cursor) el.style.cursor = cursor;
  eng.cursor.shown = cursor;
}

// The cursor a tool shows when nothing under the pointer asks for another one.
export function toolDefaultCursor(eng: AnnotationEngine): string {
  const tool = eng.store.currentTool;
  if (!tool) return eng.mode === 'screenshot' ? 'move' : 'default';
  if (tool === 'eraser') return ERASER_CURSOR;
  return 'crosshair';
}

export function strokeCursorOn(eng: AnnotationEngine): void {
  eng.cursor.stroke = true;
  setCursor(eng, strokeCursor(eng.store.curColor, currentWidth(eng.store)));
}

export function strokeCursorOff(eng: AnnotationEngine): void {
  if (!eng.cursor.stroke) return;
  eng.cursor.stroke = false;
  setCursor(eng, toolDefaultCursor(eng));
}

export function refreshStrokeCursor(eng: AnnotationEngine): void {
  if (eng.cursor.stroke) strokeCursorOn(eng);
}

// Whether the current tool draws with the stroke cursor.
export function usesStrokeCursor(eng: AnnotationEngine): boolean {
  const { currentTool: t, highlighterKind } = eng.store;
  return t === 'pen' || t === 'arrow' || (t === 'highlighter' && highlighterKind === 'brush');
}
