// Which characters of which recognised lines a page selection covers, so that the text layer
// over the picture and the panel's list can show each other's selection.
import type { OcrLine, OcrRange } from '../../store/annotator-store';
import { joinForCopy } from './ocr-rules';

function lineIndex(el: Element): number | null {
  const raw = el.getAttribute('data-ocr-line') ?? el.getAttribute('data-ocr-idx');
  if (raw === null || raw.trim() === '') return null;
  const n = Number(raw);
  return Number.isInteger(n) ? n : null;
}

function textNodes(el: Element): Text[] {
  const out: Text[] = [];
  const walker = el.ownerDocument.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) out.push(n as Text);
  return out;
}

// The length of the text from the start of `node` to the point (container, offset).
function textBefore(node: Text, container: Node, offset: number): number {
  const r = node.ownerDocument.createRange();
  r.setStart(node, 0);
  r.setEnd(container, offset);
  return r.toString().length;
}

export function selectedRanges(container: Element, range: Range): OcrRange[] {
  const out: OcrRange[] = [];
  for (const el of Array.from(container.querySelectorAll('[data-ocr-line], [data-ocr-idx]'))) {
    const line = lineIndex(el);
    if (line === null) continue;
    let offset = 0;
    for (const node of textNodes(el)) {
      const len = node.length;
      if (range.intersectsNode(node)) {
        const startsBefore = range.comparePoint(node, 0) >= 0 || range.startContainer === node && range.startOffset === 0;
        const start = startsBefore ? 0 : textBefore(node, range.startContainer, range.startOffset);
        const endsAfter = range.comparePoint(node, len) <= 0;
        let end = endsAfter ? len : textBefore(node, range.endContainer, range.endOffset);
        if (end < start) end = start;
        if (end > start) out.push({ line, start: offset + start, end: offset + end });
      }
      offset += len;
    }
  }
  return out;
}

// Indexes of the line elements the selection touches, each once, in page order.
export function touchedLines(containers: Element[], range: Range): number[] {
  const seen = new Set<number>();
  for (const c of containers) {
    for (const el of Array.from(c.querySelectorAll('[data-ocr-line], [data-ocr-idx]'))) {
      const i = lineIndex(el);
      if (i !== null && range.intersectsNode(el)) seen.add(i);
    }
  }
  return [...seen];
}

export interface Piece { text: string; hot: boolean }

// A line's text cut into plain and highlighted pieces by its ranges.
export function piecesOf(text: string, line: number, ranges: readonly OcrRange[]): Piece[] {
  const mine = ranges.filter((r) => r.line === line).sort((a, b) => a.start - b.start);
  const out: Piece[] = [];
  let at = 0;
  for (const r of mine) {
    const start = Math.max(at, Math.min(r.start, text.length));
    const end = Math.min(r.end, text.length);
    if (start > at) out.push({ text: text.slice(at, start), hot: false });
    if (end > start) out.push({ text: text.slice(start, end), hot: true });
    at = Math.max(at, end);
  }
  if (at < text.length || out.length === 0) out.push({ text: text.slice(at), hot: false });
  return out;
}

// The text a selection over the picture covers, from the recognised lines themselves: those
// lines are laid apart on the page, so the browser's own selection text runs them together
// (and WebKit's leaves the last one out after a select-all). Rows are joined as a copy of
// all the text joins them.
export function selectedText(lines: readonly OcrLine[], ranges: readonly OcrRange[]): string {
  const picked = lines.flatMap((l, i) => {
    const text = piecesOf(l.text, i, ranges).filter((p) => p.hot).map((p) => p.text).join('');
    return text ? [{ ...l, text }] : [];
  });
  return joinForCopy(picked);
}
