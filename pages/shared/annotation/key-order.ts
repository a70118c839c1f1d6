// What a key press means, tried in a fixed order; the first step that takes the key ends
// the handling. Pure: the engine supplies the situation and carries out the decision.
import { TOOLS, type ToolKey } from '../store/annotator-tables';
import type { NudgeAction } from './geometry/region-rules';
import type { EngineMode } from './types';

export interface KeyPress {
  key: string;
  code: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  meta: boolean;
  repeat: boolean;
}

export interface KeySituation {
  phase: 'select' | 'annotate';
  mode: EngineMode;
  inTextField: boolean;
  ocrResultShown: boolean;
  abortDialogShown: boolean;
  hasRegion: boolean;
  aiEraseActive: boolean;
  polylineActive: boolean;
  textEditing: boolean;
  recSaveShown: boolean;
  recording: boolean;
  captureTab: string;
}

export type KeyAct =
  | { kind: 'copyOcrText' }
  | { kind: 'fieldKey' }
  | { kind: 'chooseTool'; tool: ToolKey }
  | { kind: 'pin' }
  | { kind: 'confirmAbort' } | { kind: 'cancelAbort' } | { kind: 'dialogSwallow' }
  | { kind: 'toggleCursor' }
  | { kind: 'selectionKey' }
  | { kind: 'pointerKey'; dx: number; dy: number }
  | { kind: 'nudge'; action: NudgeAction; dx: number; dy: number }
  | { kind: 'cancelPolyline' } | { kind: 'endTextEdit' } | { kind: 'closeRecSave' } | { kind: 'stopRecording' }
  | { kind: 'leaveAiErase' } | { kind: 'closeOcr' } | { kind: 'abort' } | { kind: 'nothing' }
  | { kind: 'undo' } | { kind: 'redo' }
  | { kind: 'quickSave' } | { kind: 'saveAs' }
  | { kind: 'finishPolyline' } | { kind: 'copy' } | { kind: 'copyQuickTarget' }
  | { kind: 'delete' };

export interface KeyDecision { act: KeyAct; prevent: boolean }

const take = (act: KeyAct, prevent = false): KeyDecision => ({ act, prevent });

const POINTER_KEYS: Record<string, [number, number]> = { w: [0, -1], s: [0, 1], a: [-1, 0], d: [1, 0] };
const ARROW_KEYS: Record<string, [number, number]> = {
  ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0],
};
const LETTER_TOOLS: Record<string, ToolKey> = { b: 'pen', t: 'text', e: 'eraser' };

// Alt+1 … Alt+9 and Alt+0 (the tenth tool); the layout-free code first.
function digitOf(k: KeyPress): number | null {
  const m = /^Digit([0-9])$/.exec(k.code) ?? /^([0-9])$/.exec(k.key);
  return m ? Number(m[1]) : null;
}

function toolKey(k: KeyPress): ToolKey | null {
  if (k.alt && !k.ctrl && !k.meta) {
    const d = digitOf(k);
    if (d !== null) return TOOLS[d === 0 ? 9 : d - 1];
  }
  if (!k.alt && !k.ctrl && !k.meta) return LETTER_TOOLS[k.key.toLowerCase()] ?? null;
  return null;
}

export function decideKey(k: KeyPress, s: KeySituation): KeyDecision | null {
  const key = k.key;
  const lower = key.length === 1 ? key.toLowerCase() : key;
  const plain = !k.ctrl && !k.shift && !k.alt && !k.meta;
  if (s.ocrResultShown && k.ctrl && !k.shift && !k.alt && !k.meta && lower === 'c') return take({ kind: 'copyOcrText' });
  if (s.inTextField) return take({ kind: 'fieldKey' });
  if (s.phase === 'annotate') {
    const tool = toolKey(k);
    if (tool) return take({ kind: 'chooseTool', tool }, true);
  }
  if (k.alt && !k.ctrl && !k.meta && lower === 't') return take({ kind: 'pin' }, true);
  if (s.abortDialogShown) {
    if (key === 'Enter') return take({ kind: 'confirmAbort' });
    if (key === 'Escape') return take({ kind: 'cancelAbort' });
    return take({ kind: 'dialogSwallow' });
  }
  if (key === '`' || key === '!') return take({ kind: 'toggleCursor' });
  if (key === 'Tab' && s.phase === 'select') return take({ kind: 'selectionKey' });
  if (plain && POINTER_KEYS[lower]) {
    const [dx, dy] = POINTER_KEYS[lower];
    return take({ kind: 'pointerKey', dx, dy });
  }
  const arrow = ARROW_KEYS[key];
  if (arrow && s.phase === 'annotate' && !k.alt && !k.meta && s.mode === 'screenshot' && s.hasRegion && !s.aiEraseActive) {
    const action: NudgeAction = k.ctrl ? 'expand' : k.shift ? 'shrink' : 'move';
    return take({ kind: 'nudge', action, dx: arrow[0], dy: arrow[1] });
  }
  if (arrow && s.phase === 'select' && !k.ctrl && !k.shift) return take({ kind: 'pointerKey', dx: arrow[0], dy: arrow[1] });
  if (s.phase === 'select' && (lower === 'c' || key === 'Shift')) return take({ kind: 'selectionKey' });
  if (key === 'Escape') {
    if (s.polylineActive) return take({ kind: 'cancelPolyline' });
    if (s.textEditing) return take({ kind: 'endTextEdit' });
    if (s.recSaveShown) return take({ kind: 'closeRecSave' });
    if (s.recording) return take({ kind: 'stopRecording' });
    if (s.aiEraseActive) return take({ kind: 'leaveAiErase' });
    if (s.mode === 'editor') return take({ kind: s.ocrResultShown ? 'closeOcr' : 'nothing' });
    return take({ kind: 'abort' });
  }
  if (s.mode === 'editor' && ((k.ctrl && lower === 's' && !k.alt && !k.meta) || key === 'Enter')) return take({ kind: 'nothing' }, true);
  if (k.ctrl && lower === 'z' && !k.shift) return take({ kind: 'undo' });
  if ((k.ctrl && k.shift && lower === 'z') || (k.ctrl && lower === 'y')) return take({ kind: 'redo' });
  if (k.ctrl && k.shift && lower === 's') return take({ kind: 'quickSave' }, true);
  if (k.ctrl && lower === 's') return take({ kind: 'saveAs' }, true);
  if (key === 'Enter') {
    if (s.polylineActive) return take({ kind: 'finishPolyline' }, true);
    if (s.phase === 'annotate') return take({ kind: 'copy' }, true);
    if (!['rec', 'gif', 'qrcode'].includes(s.captureTab)) return take({ kind: 'copyQuickTarget' }, true);
    return take({ kind: 'nothing' }, true);
  }
  if ((key === 'Delete' || key === 'Backspace') && s.phase === 'annotate') return take({ kind: 'delete' });
  return null;
}
