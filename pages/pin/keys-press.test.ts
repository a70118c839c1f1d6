import { describe, expect, it } from 'vitest';

import { pinKeyAction } from './keys';
import { DoublePress } from './press';
import { pinParams, pinPictureUrl } from './params';

const key = (k: string, mods: { ctrl?: boolean; shift?: boolean } = {}) => ({ key: k, ctrl: !!mods.ctrl, shift: !!mods.shift });

describe('pin keys', () => {
  it.each([
    ['Escape closes', key('Escape'), false, true, { kind: 'close' }],
    ['Shift+Escape destroys', key('Escape', { shift: true }), false, true, { kind: 'destroy' }],
    ['Escape with the menu open only closes the menu', key('Escape'), true, true, { kind: 'closeMenu' }],
    ['Ctrl+W closes', key('W', { ctrl: true }), false, true, { kind: 'close' }],
    ['Ctrl+= fades in', key('=', { ctrl: true }), false, true, { kind: 'opacity', step: 0.05 }],
    ['Ctrl+_ fades out', key('_', { ctrl: true }), false, true, { kind: 'opacity', step: -0.05 }],
    ['1 turns left', key('1'), false, true, { kind: 'rotate', by: -90 }],
    ['4 mirrors vertically', key('4'), false, true, { kind: 'flip', axis: 'v' }],
    ['+ zooms in', key('+'), false, true, { kind: 'zoom', factor: 1.08 }],
    ['Escape closes a colour pin', key('Escape'), false, false, { kind: 'close' }],
  ])('%s', (_what, k, menu, viewable, action) => {
    expect(pinKeyAction(k, menu, viewable)?.action).toEqual(action);
  });

  it('ignores view keys on colour pins and other Ctrl keys', () => {
    expect(pinKeyAction(key('1'), false, false)).toBeNull();
    expect(pinKeyAction(key('+'), false, false)).toBeNull();
    expect(pinKeyAction(key('1', { ctrl: true }), false, true)).toBeNull();
    expect(pinKeyAction(key('x'), false, true)).toBeNull();
  });
});

describe('double press', () => {
  it('pairs presses close in time and place, then starts over', () => {
    const d = new DoublePress();
    expect(d.press({ t: 0, x: 0, y: 0, shift: true })).toBeNull();
    expect(d.press({ t: 299, x: 6, y: 7, shift: false })).toEqual({ t: 0, x: 0, y: 0, shift: true });
    expect(d.press({ t: 350, x: 6, y: 7, shift: false })).toBeNull();
    expect(d.press({ t: 650, x: 6, y: 7, shift: false })).toBeNull(); // 300 ms apart
    expect(d.press({ t: 700, x: 16, y: 7, shift: false })).toBeNull(); // 10 px apart
  });
});

describe('pin address', () => {
  it('tells selection pins from pasted ones', () => {
    expect(pinParams('?id=pin-3', 'pin-9')).toEqual({ paste: null, label: 'pin-3', cx: 0, cy: 0 });
    expect(pinParams('?paste=pin-4&cx=-100&cy=20', 'pin-9')).toEqual({ paste: 'pin-4', label: 'pin-4', cx: -100, cy: 20 });
    expect(pinParams('?paste=pin-5&restore=1&bw=320&bh=45.5', 'x')).toEqual({ paste: 'pin-5', label: 'pin-5', cx: 0, cy: 0 });
    expect(pinParams('', 'pin-9').label).toBe('pin-9');
    expect(pinPictureUrl('pin-4', 17)).toBe('pin://localhost/pin-4?t=17');
  });
});
