// The annotate-phase rows of the overlay's key-hint panel: key faces, then the label's
// message key.
export interface HintRow { keys: string; label: string }

export function annotateHintRows(showCursor: boolean): HintRow[] {
  return [
    { keys: '↑ / ← / ↓ / →', label: 'help.moveSelection' },
    { keys: 'Ctrl + ↑←↓→', label: 'help.growSelection' },
    { keys: 'Shift + ↑←↓→', label: 'help.shrinkSelection' },
    { keys: 'WASD', label: 'help.moveCursor' },
    { keys: '` / !', label: showCursor ? 'help.hideCursor' : 'help.showCursor' },
    { keys: 'Enter', label: 'help.copy' },
    { keys: 'Ctrl + S', label: 'help.save' },
    { keys: 'Esc', label: 'help.cancel' },
  ];
}
