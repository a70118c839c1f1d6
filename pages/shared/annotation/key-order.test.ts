import { describe, expect, it } from 'vitest';

import { decideKey, type KeyPress, type KeySituation } from './key-order';

const annotate: KeySituation = {
  phase: 'annotate', mode: 'screenshot', inTextField: false, ocrResultShown: false, abortDialogShown: false,
  hasRegion: true, aiEraseActive: false, polylineActive: false, textEditing: false, recSaveShown: false,
  recording: false, captureTab: 'shot',
};

const key = (k: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key: k, code: /^[0-9]$/.test(k) ? `Digit${k}` : '', ctrl: false, shift: false, alt: false, meta: false, repeat: false, ...mods,
});

describe('annotate-phase keys', () => {
  it.each([
    ['Alt+1', key('1', { alt: true }), { kind: 'chooseTool', tool: 'shape' }, true],
    ['Alt+9', key('9', { alt: true }), { kind: 'chooseTool', tool: 'magnifier' }, true],
    ['Alt+0', key('0', { alt: true }), { kind: 'chooseTool', tool: 'eraser' }, true],
    ['Alt+digit by its code on another layout', { ...key('&', { alt: true }), code: 'Digit1' }, { kind: 'chooseTool', tool: 'shape' }, true],
    ['B', key('b'), { kind: 'chooseTool', tool: 'pen' }, true],
    ['Shift+T', key('T', { shift: true }), { kind: 'chooseTool', tool: 'text' }, true],
    ['E', key('e'), { kind: 'chooseTool', tool: 'eraser' }, true],
    ['Ctrl+B is no tool key', key('b', { ctrl: true }), null, false],
    ['Alt+T pins', key('t', { alt: true }), { kind: 'pin' }, true],
    ['backquote', key('`'), { kind: 'toggleCursor' }, false],
    ['W moves the pointer', key('w'), { kind: 'pointerKey', dx: 0, dy: -1 }, false],
    ['Shift+W does not', key('W', { shift: true }), null, false],
    ['→ moves the region', key('ArrowRight'), { kind: 'nudge', action: 'move', dx: 1, dy: 0 }, false],
    ['Ctrl+Shift+→ grows it: Ctrl wins', key('ArrowRight', { ctrl: true, shift: true }), { kind: 'nudge', action: 'expand', dx: 1, dy: 0 }, false],
    ['Shift+↑ shrinks it', key('ArrowUp', { shift: true }), { kind: 'nudge', action: 'shrink', dx: 0, dy: -1 }, false],
    ['Alt+← is not a nudge', key('ArrowLeft', { alt: true }), null, false],
    ['Escape aborts the capture', key('Escape'), { kind: 'abort' }, false],
    ['Ctrl+Z undoes without cancelling', key('z', { ctrl: true }), { kind: 'undo' }, false],
    ['Ctrl+Shift+Z redoes', key('Z', { ctrl: true, shift: true }), { kind: 'redo' }, false],
    ['Ctrl+Y redoes', key('y', { ctrl: true }), { kind: 'redo' }, false],
    ['Ctrl+S saves as', key('s', { ctrl: true }), { kind: 'saveAs' }, true],
    ['Ctrl+Shift+S quick-saves', key('S', { ctrl: true, shift: true }), { kind: 'quickSave' }, true],
    ['Enter copies', key('Enter'), { kind: 'copy' }, true],
    ['Shift+Delete deletes', key('Delete', { shift: true }), { kind: 'delete' }, false],
    ['Backspace deletes', key('Backspace'), { kind: 'delete' }, false],
    ['an unknown key does nothing', key('q'), null, false],
  ] as const)('%s', (_, k, act, prevent) => {
    const d = decideKey(k as KeyPress, annotate);
    expect(d?.act ?? null).toEqual(act);
    if (d) expect(d.prevent).toBe(prevent);
  });
});

describe('keys by situation', () => {
  it.each([
    ['a text field takes every key, tool keys included', { inTextField: true }, key('b'), { kind: 'fieldKey' }],
    ['Ctrl+C over text results copies before the field rule', { ocrResultShown: true, inTextField: true }, key('c', { ctrl: true }), { kind: 'copyOcrText' }],
    ['Escape cancels the click-click arrow first', { polylineActive: true, textEditing: true }, key('Escape'), { kind: 'cancelPolyline' }],
    ['Enter finishes the click-click arrow', { polylineActive: true }, key('Enter'), { kind: 'finishPolyline' }],
    ['Escape leaves AI erase', { aiEraseActive: true }, key('Escape'), { kind: 'leaveAiErase' }],
    ['arrows do nothing during AI erase', { aiEraseActive: true }, key('ArrowLeft'), null],
    ['arrows do nothing in the editor', { mode: 'editor' }, key('ArrowLeft'), null],
    ['Escape in the editor does nothing more', { mode: 'editor' }, key('Escape'), { kind: 'nothing' }],
    ['Enter in the editor is left to the page', { mode: 'editor', polylineActive: true }, key('Enter'), { kind: 'nothing' }],
    ['the abort dialog confirms with Enter', { abortDialogShown: true }, key('Enter'), { kind: 'confirmAbort' }],
    ['the abort dialog swallows other keys', { abortDialogShown: true }, key('Delete'), { kind: 'dialogSwallow' }],
    ['tool keys need the annotate phase', { phase: 'select' }, key('b'), null],
    ['Ctrl+Z works in the selection phase too', { phase: 'select' }, key('z', { ctrl: true }), { kind: 'undo' }],
    ['arrows move the pointer in the selection phase', { phase: 'select' }, key('ArrowDown'), { kind: 'pointerKey', dx: 0, dy: 1 }],
    ['Tab belongs to the selection phase', { phase: 'select' }, key('Tab'), { kind: 'selectionKey' }],
    ['Delete needs the annotate phase', { phase: 'select' }, key('Delete'), null],
    ['Enter on the recording tab copies nothing', { phase: 'select', captureTab: 'rec' }, key('Enter'), { kind: 'nothing' }],
  ] as const)('%s', (_, over, k, act) => {
    expect(decideKey(k as KeyPress, { ...annotate, ...over } as KeySituation)?.act ?? null).toEqual(act);
  });
});
