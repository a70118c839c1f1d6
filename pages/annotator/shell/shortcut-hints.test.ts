import { describe, expect, it } from 'vitest';

import { hintBoxSize, hintPlace, hintRows, hintsVisible } from './shortcut-hints';

const monitor = { left: 0, top: 0, width: 1000, height: 800 };
const box = { width: 220, height: 120 };

describe('shortcut hints', () => {
  it('the selection phase lists Tab, wheel, cursor keys, cursor painting, the loupe keys and Esc', () => {
    const labels = (loupeShown: boolean, detectElements: boolean) =>
      hintRows({ phase: 'select', detectElements, cursorShown: false, loupeShown }).map((r) => r.label);
    expect(labels(true, true)).toEqual([
      'help.toDetectWindow', 'help.switchLayer', 'help.moveCursor', 'help.showCursor',
      'help.switchColorFmt', 'help.copyColorValue', 'help.cancel',
    ]);
    expect(labels(false, false)).toEqual(['help.toDetectElement', 'help.switchLayer', 'help.moveCursor', 'help.showCursor', 'help.cancel']);
  });

  it('the annotate phase puts the cursor painting after WASD', () => {
    expect(hintRows({ phase: 'annotate', detectElements: true, cursorShown: true, loupeShown: true }).map((r) => r.label)).toEqual([
      'help.moveSelection', 'help.growSelection', 'help.shrinkSelection', 'help.moveCursor', 'help.hideCursor',
      'help.copy', 'help.save', 'help.cancel',
    ]);
  });

  it('they show on the shot tab only, with no panel, countdown or recording', () => {
    const base = { enabled: true, tab: 'shot', aiErase: false, qrPanel: false, textPanel: false, countdown: 0, recording: false };
    expect(hintsVisible(base)).toBe(true);
    for (const over of [{ enabled: false }, { tab: 'rec' }, { aiErase: true }, { qrPanel: true }, { textPanel: true }, { countdown: 3 }, { recording: true }])
      expect(hintsVisible({ ...base, ...over })).toBe(false);
  });

  it('they sit bottom-left, move top-right when the selection covers that corner, and vanish when both are covered', () => {
    expect(hintPlace(box, monitor, [])).toEqual({ left: 14, top: 666 });
    expect(hintPlace(box, monitor, [{ x: 0, y: 500, w: 200, h: 300 }])).toEqual({ left: 766, top: 14 });
    expect(hintPlace(box, monitor, [{ x: 0, y: 0, w: 1000, h: 800 }])).toBeNull();
    // 6 px of clearance count as covering.
    expect(hintPlace(box, monitor, [{ x: 240, y: 700, w: 50, h: 50 }])).toEqual({ left: 766, top: 14 });
    expect(hintPlace(box, monitor, [{ x: 241, y: 700, w: 50, h: 50 }])).toEqual({ left: 14, top: 666 });
    expect(hintPlace(box, { left: 1000, top: 0, width: 500, height: 400 }, [])).toEqual({ left: 1014, top: 266 });
  });

  it('the box counts as 220 × 120 until measured', () => {
    expect(hintBoxSize(null)).toEqual({ width: 220, height: 120 });
    expect(hintBoxSize({ width: 300, height: 100 })).toEqual({ width: 320, height: 116 });
  });
});
