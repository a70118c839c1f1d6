import { describe, expect, it } from 'vitest';

import { hotkeyLabel, hotkeyRecorder, type KeyPress } from './hotkey-text';

const press = (code: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  code,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  ...mods,
});

describe('hotkeyRecorder', () => {
  it.each([
    [press('KeyA', { ctrlKey: true, shiftKey: true }), 'Control+Shift+KeyA'],
    [press('F5'), 'F5'],
    [press('Digit1', { altKey: true, metaKey: true, shiftKey: true, ctrlKey: true }), 'Control+Shift+Alt+Super+Digit1'],
    [press('NumpadAdd', { metaKey: true }), 'Super+NumpadAdd'],
    [press('IntlBackslash'), 'IntlBackslash'],
  ])('records %o as %s', (e, text) => {
    expect(hotkeyRecorder(e).text).toBe(text);
  });

  it.each(['ControlLeft', 'ShiftRight', 'AltLeft', 'MetaRight', 'OSLeft', 'Control', 'Meta'])(
    'waits while %s is the key',
    (code) => {
      expect(hotkeyRecorder(press(code, { ctrlKey: true, shiftKey: true }))).toEqual({
        modifiers: ['Control', 'Shift'],
        text: null,
      });
    },
  );
});

describe('hotkeyLabel', () => {
  it.each([
    ['', ''],
    ['F1', 'F1'],
    ['Alt+F1', 'Alt + F1'],
    ['Control+Shift+KeyA', 'Ctrl + Shift + A'],
    ['ctrl+keyz', 'Ctrl + Z'],
    ['Super+Digit7', 'Win + 7'],
    ['Meta+Cmd+Command+Win', 'Win + Win + Win + Win'],
    ['Option+ArrowUp', 'Alt + ↑'],
    ['arrowup', 'arrowup'], // the arrows only as written
    ['KeyAB', 'KeyAB'],
    ['Ctrl + A', 'Ctrl  +  A'], // pieces are not trimmed, so neither is recognised
  ])('%s shows as %s', (text, shown) => {
    expect(hotkeyLabel(text)).toBe(shown);
  });
});
