import { describe, expect, it } from 'vitest';

import {
  boundaries, caretIndexAt, caretPosition, deletionRange, nextBoundary, prevBoundary, selectionBands, snapBoundary, verticalTarget,
} from './text-layout';

// Every character 10 px wide, whatever its length in code units.
const measure = () => 10;
const box = { fontSize: 20, margin: 12 };
const FAMILY = '👨‍👩‍👧'; // one character of 8 code units
const FLAG = '🇨🇳';

describe('whole characters', () => {
  it.each([
    ['ab', [0, 1, 2]],
    ['a😀b', [0, 1, 3, 4]],
    [`x${FAMILY}`, [0, 1, 9]],
    [`${FLAG}中`, [0, 4, 5]],
    ['e\u0301', [0, 2]],
  ])('%s has its caret stops at %j', (s, want) => {
    expect(boundaries(s)).toEqual(want);
  });

  it('steps over an emoji as one character and snaps an index inside it to its start', () => {
    const s = `a${FAMILY}b`;
    expect(nextBoundary(s, 1)).toBe(9);
    expect(prevBoundary(s, 9)).toBe(1);
    expect(snapBoundary(s, 5)).toBe(1);
    expect(snapBoundary(s, 99)).toBe(s.length);
  });

  it.each([
    ['Delete before an emoji removes it whole', `a😀b`, 1, 1, true, [1, 3]],
    ['Backspace after an emoji removes it whole', `a😀b`, 3, 3, false, [1, 3]],
    ['Backspace after a family removes all of it', `x${FAMILY}`, 9, 9, false, [1, 9]],
    ['Delete at the end removes nothing', 'ab', 2, 2, true, null],
    ['Backspace at the start removes nothing', 'ab', 0, 0, false, null],
    ['a selection goes whatever the direction', 'abcd', 3, 1, true, [1, 3]],
  ])('%s', (_name, s, a, b, forward, want) => {
    expect(deletionRange(s, a, b, forward)).toEqual(want);
  });
});

describe('caret geometry', () => {
  it('puts the caret after the characters before it, on its line', () => {
    expect(caretPosition('ab\ncd', 0, box, measure)).toEqual({ line: 0, x: 12, y: 12 });
    expect(caretPosition('ab\ncd', 2, box, measure)).toEqual({ line: 0, x: 32, y: 12 });
    expect(caretPosition('ab\ncd', 4, box, measure)).toEqual({ line: 1, x: 22, y: 32 });
    expect(caretPosition('a😀b', 3, box, measure).x).toBe(32);
    expect(caretPosition('ab', 50, box, measure)).toEqual({ line: 0, x: 32, y: 12 });
  });

  it.each([
    ['an empty text', '', { x: 50, y: 50 }, 0],
    ['left of the middle of the first character', 'abc', { x: 16, y: 15 }, 0],
    ['right of the middle of the first character', 'abc', { x: 18, y: 15 }, 1],
    ['past the last middle', 'abc', { x: 200, y: 15 }, 3],
    ['the second line', 'abc\nde', { x: 23, y: 35 }, 5],
    ['below the last line', 'abc\nde', { x: 200, y: 500 }, 6],
    ['an empty line', 'abc\n\nx', { x: 200, y: 35 }, 4],
    ['beyond an emoji, never inside it', 'a😀b', { x: 28, y: 15 }, 3],
  ])('the index at a point: %s', (_name, s, p, want) => {
    expect(caretIndexAt(s, p, box, measure)).toBe(want);
  });

  it('draws a band per covered line: first to line end plus a margin, middle lines, last to the caret', () => {
    expect(selectionBands('abc', 1, 2, box, measure)).toEqual([{ x1: 22, x2: 32, y: 12 }]);
    expect(selectionBands('abc\nde\nfgh', 1, 9, box, measure)).toEqual([
      { x1: 22, x2: 54, y: 12 }, { x1: 12, x2: 32, y: 32 }, { x1: 12, x2: 32, y: 52 },
    ]);
    expect(selectionBands('abc', 2, 2, box, measure)).toEqual([]);
  });

  it('ArrowDown lands at the end of a shorter line and comes back to the remembered column', () => {
    const s = 'abcdefgh\nab\nabcdefgh';
    const desired = caretPosition(s, 5, box, measure).x;
    const down1 = verticalTarget(s, 5, 1, desired, box, measure);
    expect(down1).toBe(11);
    expect(verticalTarget(s, down1, 1, desired, box, measure)).toBe(17);
    expect(verticalTarget(s, 2, -1, desired, box, measure)).toBe(0);
    expect(verticalTarget(s, 14, 1, desired, box, measure)).toBe(s.length);
  });
});
