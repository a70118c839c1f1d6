import { describe, expect, it } from 'vitest';

import { clampPanel, openPanel, resizePanel } from './panel-geometry';

const win = { width: 1000, height: 700 };

describe('text panel geometry', () => {
  it.each([
    ['right of the selection', { x: 100, y: 50, w: 200, h: 300 }, { left: 312, top: 50, width: 380, height: 300 }],
    ['left when the right side has no room', { x: 500, y: 50, w: 300, h: 100 }, { left: 108, top: 50, width: 380, height: 160 }],
    ['a zero height opens 360 high', { x: 0, y: 0, w: 10, h: 0 }, { left: 22, top: 8, width: 380, height: 360 }],
    ['a tall selection is held inside the window', { x: 0, y: 100, w: 10, h: 2000 }, { left: 22, top: 8, width: 380, height: 684 }],
  ])('opens %s', (_, sel, want) => {
    expect(openPanel(sel, win)).toEqual(want);
  });

  it('clamps size and place into the window', () => {
    expect(clampPanel({ left: 990, top: -5, width: 100, height: 9000 }, win)).toEqual({ left: 752, top: 8, width: 240, height: 684 });
    expect(clampPanel({ left: 0, top: 0, width: 100, height: 100 }, { width: 100, height: 50 })).toEqual({ left: 8, top: 8, width: 84, height: 34 });
  });

  it.each([
    ['west keeps the right side', 'w' as const, -50, 0, { left: 50, top: 100, width: 350, height: 200 }],
    ['west stops at the minimum width', 'w' as const, 500, 0, { left: 160, top: 100, width: 240, height: 200 }],
    ['east stops at the window', 'e' as const, 5000, 0, { left: 100, top: 100, width: 892, height: 200 }],
    ['north-west moves both', 'nw' as const, -10, -10, { left: 90, top: 90, width: 310, height: 210 }],
    ['south stops at the minimum height', 's' as const, 0, -500, { left: 100, top: 100, width: 300, height: 160 }],
  ])('resize %s', (_, edge, dx, dy, want) => {
    expect(resizePanel({ left: 100, top: 100, width: 300, height: 200 }, edge, dx, dy, win)).toEqual(want);
  });
});
