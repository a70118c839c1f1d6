// Hot-key texts on the settings page: the text a key press records, and how a text is shown.

// The parts of a key-down event the recorder reads.
export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

export interface Recorded {
  modifiers: string[]; // in the order Control, Shift, Alt, Super
  text: string | null; // null while only modifiers are held
}

const MODIFIER_CODE = /^(Control|Shift|Alt|Meta|OS)(Left|Right)?$/;

// The held modifiers, then the key's code name, joined with "+"; only the modifiers while
// the key itself is a modifier.
export function hotkeyRecorder(e: KeyPress): Recorded {
  const modifiers: string[] = [];
  if (e.ctrlKey) modifiers.push('Control');
  if (e.shiftKey) modifiers.push('Shift');
  if (e.altKey) modifiers.push('Alt');
  if (e.metaKey) modifiers.push('Super');
  if (MODIFIER_CODE.test(e.code)) return { modifiers, text: null };
  return { modifiers, text: [...modifiers, e.code].join('+') };
}

const ARROWS: Record<string, string> = { ArrowUp: '↑', ArrowDown: '↓', ArrowLeft: '←', ArrowRight: '→' };

function pieceLabel(piece: string): string {
  const lower = piece.toLowerCase();
  if (lower === 'control' || lower === 'ctrl') return 'Ctrl';
  if (lower === 'shift') return 'Shift';
  if (lower === 'alt' || lower === 'option') return 'Alt';
  if (['super', 'meta', 'cmd', 'command', 'win'].includes(lower)) return 'Win';
  if (/^key[a-z]$/i.test(piece)) return piece.slice(3).toUpperCase();
  if (/^digit[0-9]$/i.test(piece)) return piece.slice(5);
  return ARROWS[piece] ?? piece;
}

// The pieces are not trimmed: the page shows what is stored.
export function hotkeyLabel(text: string): string {
  if (text === '') return '';
  return text.split('+').map(pieceLabel).join(' + ');
}
