// Keeps the result state's hot lines, ranges and side in step with the page selection, so
// that the side without the real selection can show it.
import type { AnnotatorStore } from '../../store/annotator-store';
import { selectedRanges, touchedLines } from './selection-ranges';

export function installSelectionMirror(store: AnnotatorStore, layer: () => Element | null, panel: () => Element | null): () => void {
  const onChange = () => {
    const s = store.ocr;
    if (!s.show || s.lines.length === 0) return;
    const sel = document.getSelection();
    if (!sel || sel.rangeCount === 0 || sel.isCollapsed) {
      Object.assign(s, { hot: [], ranges: [], selSide: null });
      return;
    }
    const range = sel.getRangeAt(0);
    const l = layer(), p = panel();
    const holder = range.commonAncestorContainer;
    const side = l?.contains(holder) ? 'left' : p?.contains(holder) ? 'right' : null;
    const containers = [l, p].filter((e): e is Element => !!e);
    s.hot = touchedLines(containers, range);
    s.ranges = side === 'left' ? selectedRanges(l!, range) : side === 'right' ? selectedRanges(p!, range) : [];
    s.selSide = side;
  };
  const onPress = (e: PointerEvent) => {
    const t = e.target as Node | null;
    if (!t || !store.ocr.show) return;
    if (layer()?.contains(t)) store.ocr.selSide = 'left';
    else if (panel()?.contains(t)) store.ocr.selSide = 'right';
  };
  document.addEventListener('selectionchange', onChange);
  document.addEventListener('pointerdown', onPress, true);
  return () => {
    document.removeEventListener('selectionchange', onChange);
    document.removeEventListener('pointerdown', onPress, true);
  };
}
