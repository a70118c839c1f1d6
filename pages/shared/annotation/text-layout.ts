// Where things are in a multi-line annotation text: caret positions, the index under a point,
// selection bands and the vertical caret moves. Positions are UTF-16 indices of the string,
// but every step and every measured piece is a whole user-perceived character (a grapheme
// cluster), so an emoji, a flag or a character with its combining marks is never split.

export type Measure = (piece: string) => number;

export interface TextBox {
  fontSize: number;
  margin: number;
}

const segmenter = typeof Intl !== 'undefined' && 'Segmenter' in Intl
  ? new Intl.Segmenter(undefined, { granularity: 'grapheme' })
  : null;

// The graphemes of a string (one line; a line feed is its own piece).
export function graphemes(s: string): string[] {
  if (!segmenter) return Array.from(s);
  return Array.from(segmenter.segment(s), (g) => g.segment);
}

// Every index at which a caret may stand: 0, each grapheme boundary, and the length.
export function boundaries(s: string): number[] {
  const out = [0];
  let i = 0;
  for (const g of graphemes(s)) {
    i += g.length;
    out.push(i);
  }
  return out;
}

export function nextBoundary(s: string, i: number): number {
  return boundaries(s).find((b) => b > i) ?? s.length;
}

export function prevBoundary(s: string, i: number): number {
  const b = boundaries(s).filter((x) => x < i);
  return b.length ? b[b.length - 1] : 0;
}

// An index inside a grapheme moves to that grapheme's start.
export function snapBoundary(s: string, i: number): number {
  const c = Math.max(0, Math.min(s.length, i));
  return boundaries(s).filter((b) => b <= c).pop() ?? 0;
}

export interface Line { start: number; text: string }

export function splitLines(s: string): Line[] {
  const out: Line[] = [];
  let start = 0;
  for (const text of s.split('\n')) {
    out.push({ start, text });
    start += text.length + 1;
  }
  return out;
}

const lineOf = (lines: Line[], i: number) => {
  let k = 0;
  while (k + 1 < lines.length && lines[k + 1].start <= i) k++;
  return k;
};

// The pixel x of each boundary of a line, from the inner margin.
function columnXs(line: string, margin: number, measure: Measure): Array<{ index: number; x: number }> {
  const out = [{ index: 0, x: margin }];
  let x = margin;
  let i = 0;
  for (const g of graphemes(line)) {
    x += measure(g);
    i += g.length;
    out.push({ index: i, x });
  }
  return out;
}

export interface CaretPos { line: number; x: number; y: number }

// The caret of index i: x after the characters before it on its line, y at its line's top.
export function caretPosition(s: string, i: number, box: TextBox, measure: Measure): CaretPos {
  const lines = splitLines(s);
  const idx = Math.max(0, Math.min(s.length, i));
  const k = lineOf(lines, idx);
  const col = idx - lines[k].start;
  let x = box.margin;
  for (const c of columnXs(lines[k].text, box.margin, measure)) if (c.index <= col) x = c.x;
  return { line: k, x, y: box.margin + k * box.fontSize };
}

// The index nearest to a local point: its line by height, then the first character whose
// middle lies right of the point.
export function caretIndexAt(s: string, p: { x: number; y: number }, box: TextBox, measure: Measure): number {
  if (!s) return 0;
  const lines = splitLines(s);
  const k = Math.max(0, Math.min(lines.length - 1, Math.floor((p.y - box.margin) / box.fontSize)));
  const line = lines[k];
  if (!line.text) return line.start;
  let x = box.margin;
  let col = 0;
  for (const g of graphemes(line.text)) {
    const w = measure(g);
    if (x + w / 2 > p.x) return Math.min(s.length, line.start + col);
    x += w;
    col += g.length;
  }
  return Math.min(s.length, line.start + line.text.length);
}

export interface Band { x1: number; x2: number; y: number }

// One band per line the selection covers, in local pixels.
export function selectionBands(s: string, a: number, b: number, box: TextBox, measure: Measure): Band[] {
  const from = Math.min(a, b);
  const to = Math.max(a, b);
  if (from === to) return [];
  const lines = splitLines(s);
  const p1 = caretPosition(s, from, box, measure);
  const p2 = caretPosition(s, to, box, measure);
  const lineEnd = (k: number) => caretPosition(s, lines[k].start + lines[k].text.length, box, measure).x;
  if (p1.line === p2.line) return [{ x1: p1.x, x2: p2.x, y: p1.y }];
  const out: Band[] = [{ x1: p1.x, x2: lineEnd(p1.line) + box.margin, y: p1.y }];
  for (let k = p1.line + 1; k < p2.line; k++) out.push({ x1: box.margin, x2: lineEnd(k), y: box.margin + k * box.fontSize });
  out.push({ x1: box.margin, x2: p2.x, y: p2.y });
  return out;
}

// ArrowUp / ArrowDown: the boundary of the next line whose x lies nearest to the remembered
// one; above the first line the start, below the last the end.
export function verticalTarget(s: string, from: number, dir: -1 | 1, desiredX: number, box: TextBox, measure: Measure): number {
  const lines = splitLines(s);
  const k = lineOf(lines, from) + dir;
  if (k < 0) return 0;
  if (k >= lines.length) return s.length;
  let best = { index: 0, d: Infinity };
  for (const c of columnXs(lines[k].text, box.margin, measure)) {
    const d = Math.abs(c.x - desiredX);
    if (d < best.d) best = { index: c.index, d };
  }
  return lines[k].start + best.index;
}

// What Delete (forward) or Backspace (backward) removes: the selection, else the whole
// character next to the caret; null when there is nothing to remove.
export function deletionRange(s: string, start: number, end: number, forward: boolean): [number, number] | null {
  if (start !== end) return [Math.min(start, end), Math.max(start, end)];
  if (forward) return start >= s.length ? null : [start, nextBoundary(s, start)];
  return start <= 0 ? null : [prevBoundary(s, start), start];
}

export function lineBounds(s: string, i: number): { start: number; end: number } {
  const lines = splitLines(s);
  const l = lines[lineOf(lines, i)];
  return { start: l.start, end: l.start + l.text.length };
}
