// What a key does on a pin.
export type PinKeyAction =
  | { kind: 'closeMenu' }
  | { kind: 'close' }
  | { kind: 'destroy' }
  | { kind: 'opacity'; step: number }
  | { kind: 'zoom'; factor: number }
  | { kind: 'rotate'; by: number }
  | { kind: 'flip'; axis: 'h' | 'v' };

export interface KeyInput {
  key: string;
  ctrl: boolean; // Ctrl or Meta
  shift: boolean;
}

// `viewable` is false for colour pins, which only close and are destroyed by keys.
// `preventDefault` says whether the key's own action is suppressed.
export function pinKeyAction(k: KeyInput, menuOpen: boolean, viewable: boolean): { action: PinKeyAction; preventDefault: boolean } | null {
  if (k.key === 'Escape') {
    if (menuOpen) return { action: { kind: 'closeMenu' }, preventDefault: false };
    return { action: { kind: k.shift ? 'destroy' : 'close' }, preventDefault: false };
  }
  if (k.ctrl && (k.key === 'w' || k.key === 'W')) return { action: { kind: 'close' }, preventDefault: true };
  if (!viewable) return null;
  if (k.ctrl) {
    if (k.key === '+' || k.key === '=') return { action: { kind: 'opacity', step: 0.05 }, preventDefault: true };
    if (k.key === '-' || k.key === '_') return { action: { kind: 'opacity', step: -0.05 }, preventDefault: true };
    return null;
  }
  switch (k.key) {
    case '1': return { action: { kind: 'rotate', by: -90 }, preventDefault: false };
    case '2': return { action: { kind: 'rotate', by: 90 }, preventDefault: false };
    case '3': return { action: { kind: 'flip', axis: 'h' }, preventDefault: false };
    case '4': return { action: { kind: 'flip', axis: 'v' }, preventDefault: false };
    case '+': case '=': return { action: { kind: 'zoom', factor: 1.08 }, preventDefault: false };
    case '-': case '_': return { action: { kind: 'zoom', factor: 0.92 }, preventDefault: false };
    default: return null;
  }
}
