// The shortcut hints of the overlay: which rows show in each phase, and the corner of the
// active monitor that keeps them clear of the selection and the bars.
import { annotateHintRows, type HintRow } from '../../shared/annotation/hint-rows';
import type { MonitorBox, Rect } from '../selection/rect-rules';

export type { HintRow };

export interface HintSituation {
  phase: 'select' | 'annotate';
  detectElements: boolean;
  cursorShown: boolean;
  loupeShown: boolean;
}

// Key faces, then the label's message key; "help.wheel" as a face is translated too.
export function hintRows(s: HintSituation): HintRow[] {
  if (s.phase === 'annotate') return annotateHintRows(s.cursorShown);
  return [
    { keys: 'Tab', label: s.detectElements ? 'help.toDetectWindow' : 'help.toDetectElement' },
    { keys: 'help.wheel', label: 'help.switchLayer' },
    { keys: '↑ / ← / ↓ / → / WASD', label: 'help.moveCursor' },
    { keys: '` / !', label: s.cursorShown ? 'help.hideCursor' : 'help.showCursor' },
    ...(s.loupeShown ? [{ keys: 'Shift', label: 'help.switchColorFmt' }, { keys: 'C', label: 'help.copyColorValue' }] : []),
    { keys: 'Esc', label: 'help.cancel' },
  ];
}

export interface HintsVisibility {
  enabled: boolean;
  tab: string;
  aiErase: boolean;
  qrPanel: boolean;
  textPanel: boolean;
  countdown: number;
  recording: boolean;
}

export const hintsVisible = (v: HintsVisibility): boolean =>
  v.enabled && v.tab === 'shot' && !v.aiErase && !v.qrPanel && !v.textPanel && !v.countdown && !v.recording;

// Until measured the box counts as 220 × 120; measured, as its content plus 20 × 16.
export const hintBoxSize = (measured: { width: number; height: number } | null) =>
  measured ? { width: measured.width + 20, height: measured.height + 16 } : { width: 220, height: 120 };

const MARGIN = 14;
const CLEARANCE = 6;

// Within `gap` pixels of one another, the gap itself included.
const overlaps = (a: Rect, b: Rect, gap: number) =>
  a.x <= b.x + b.w + gap && b.x <= a.x + a.w + gap && a.y <= b.y + b.h + gap && b.y <= a.y + a.h + gap;

// Bottom-left of the monitor, else top-right, else nowhere.
export function hintPlace(box: { width: number; height: number }, area: MonitorBox, obstacles: Rect[]): { left: number; top: number } | null {
  const places = [
    { left: area.left + MARGIN, top: area.top + area.height - MARGIN - box.height },
    { left: area.left + area.width - MARGIN - box.width, top: area.top + MARGIN },
  ];
  for (const p of places) {
    const r = { x: p.left, y: p.top, w: box.width, h: box.height };
    if (!obstacles.some((o) => o.w > 0 && o.h > 0 && overlaps(r, o, CLEARANCE))) return p;
  }
  return null;
}
