// The engine's side of the bars: when to show the option bar and where both bars float.
import { SUBBAR_SECTIONS } from '../../store/annotator-tables';
import { placeBars, type Size } from '../bar-layout';
import type { AnnotationEngine } from './engine';

function measure(id: string): Size | null {
  const el = typeof document === 'undefined' ? null : document.getElementById(id);
  if (!el || !el.offsetWidth) return null;
  return { width: el.offsetWidth, height: el.offsetHeight };
}

export function placeBarsNow(eng: AnnotationEngine): void {
  const s = eng.store;
  s.showToolbar = true;
  if (eng.mode === 'editor' || !eng.region) return;
  const page = { width: eng.stage?.width() ?? window.innerWidth, height: eng.stage?.height() ?? window.innerHeight };
  const pos = placeBars(eng.region, measure('toolbar'), s.showSubbar ? measure('subbar') : null, s.monitors, page);
  s.toolbarPos = pos.toolbarPos;
  s.subbarPos = pos.subbarPos;
}

// On the next frame the bars have their measured sizes. A drag of the bars before that frame
// (a loaded machine can hold it long enough) wins: the late placement would undo it.
export function placeBarsSoon(eng: AnnotationEngine, nextFrame = true): void {
  const s = eng.store;
  if (s.phase !== 'annotate') return;
  placeBarsNow(eng);
  if (!nextFrame) return;
  const placed = [s.toolbarPos, s.subbarPos];
  requestAnimationFrame(() => {
    if (s.phase === 'annotate' && s.toolbarPos === placed[0] && s.subbarPos === placed[1]) placeBarsNow(eng);
  });
}

export function updateSubbarVisibility(eng: AnnotationEngine): void {
  const s = eng.store;
  const key = s.aiEraseActive ? 'aiErase' : s.currentTool;
  s.showSubbar = !!(key && SUBBAR_SECTIONS[key]?.length);
  placeBarsSoon(eng);
}
