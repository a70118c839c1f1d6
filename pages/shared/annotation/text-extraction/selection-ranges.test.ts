// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';

import type { OcrLine } from '../../store/annotator-store';
import { piecesOf, selectedRanges, selectedText } from './selection-ranges';

function panel(): HTMLElement {
  const root = document.createElement('div');
  root.innerHTML = '<div data-ocr-line="0">Hello</div><div data-ocr-line="1">wor<b>ld</b></div><div data-ocr-line="x">skip</div>';
  document.body.replaceChildren(root);
  return root;
}

describe('selection ranges', () => {
  it('covers the tail of one line and the head of the next, across nested text', () => {
    const root = panel();
    const [l0, l1] = Array.from(root.querySelectorAll('[data-ocr-line]'));
    const r = document.createRange();
    r.setStart(l0.firstChild!, 2);
    r.setEnd(l1.querySelector('b')!.firstChild!, 1);
    // One piece per text node, each at its offset within the line.
    expect(selectedRanges(root, r)).toEqual([{ line: 0, start: 2, end: 5 }, { line: 1, start: 0, end: 3 }, { line: 1, start: 3, end: 4 }]);
  });

  it('a collapsed selection covers nothing', () => {
    const root = panel();
    const r = document.createRange();
    r.setStart(root.querySelector('[data-ocr-line]')!.firstChild!, 1);
    expect(selectedRanges(root, r)).toEqual([]);
  });

  it.each([
    ['no ranges', [], [{ text: 'abcdef', hot: false }]],
    ['middle', [{ line: 0, start: 2, end: 4 }], [{ text: 'ab', hot: false }, { text: 'cd', hot: true }, { text: 'ef', hot: false }]],
    ['another line only', [{ line: 1, start: 0, end: 3 }], [{ text: 'abcdef', hot: false }]],
    ['whole', [{ line: 0, start: 0, end: 6 }], [{ text: 'abcdef', hot: true }]],
  ])('pieces: %s', (_, ranges, want) => {
    expect(piecesOf('abcdef', 0, ranges)).toEqual(want);
  });

  // Two rows, the second of two pieces side by side; listed out of reading order.
  const line = (text: string, left: number, top: number): OcrLine => ({ text, left, top, width: 100, height: 20, x: 0, y: 0, w: 0, h: 0 });
  const lines = [line('Mixed 中文', 0, 40), line('Hello Vantrix', 0, 0), line('123', 150, 42)];

  it.each([
    ['from inside one line to the end of another', [{ line: 1, start: 6, end: 13 }, { line: 0, start: 0, end: 5 }], 'Vantrix\nMixed'],
    ['every line, as a select-all covers them', [{ line: 0, start: 0, end: 8 }, { line: 1, start: 0, end: 13 }, { line: 2, start: 0, end: 3 }], 'Hello Vantrix\nMixed 中文  123'],
    ['a line in pieces', [{ line: 1, start: 0, end: 3 }, { line: 1, start: 3, end: 5 }], 'Hello'],
    ['nothing', [], ''],
  ])('the text of a selection over the picture: %s', (_, ranges, want) => {
    expect(selectedText(lines, ranges)).toBe(want);
  });
});
