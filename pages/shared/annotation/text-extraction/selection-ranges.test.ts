// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';

import { piecesOf, selectedRanges } from './selection-ranges';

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
});
