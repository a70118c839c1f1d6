// The wheel in the annotate phase: each tool's size or strength, one step per notch, with a
// hint of the new value on the active monitor for 1200 ms.
import { RANGES } from '../../store/annotator-tables';
import { currentWidth } from '../../store/tool-setters';
import { refreshStrokeCursor } from './cursor';
import { showAiEraseBrush } from './ai-erase';
import { selectedNodes } from './selection';
import { cacheStamp, rebuildStampPreview } from './stamps';
import type { AnnotationEngine } from './engine';

export const WHEEL_HINT_MS = 1200;
let hintTimer: ReturnType<typeof setTimeout> | null = null;

export function showWheelHint(eng: AnnotationEngine, text: string): void {
  const m = eng.store.activeMonitor;
  eng.store.wheelHint = { show: true, text, left: (m?.left ?? 0) + 16, top: (m?.top ?? 0) + 16 };
  if (hintTimer) clearTimeout(hintTimer);
  hintTimer = setTimeout(() => { eng.store.wheelHint.show = false; }, WHEEL_HINT_MS);
}

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

// Every selected node keeps its centre and takes the stamp tool's new scale.
function scaleSelected(eng: AnnotationEngine, scale: number): void {
  for (const n of selectedNodes(eng)) {
    const before = n.getClientRect({ relativeTo: eng.stage! });
    n.scale({ x: scale, y: scale });
    const after = n.getClientRect({ relativeTo: eng.stage! });
    n.position({
      x: n.x() + before.x + before.width / 2 - (after.x + after.width / 2),
      y: n.y() + before.y + before.height / 2 - (after.y + after.height / 2),
    });
    cacheStamp(eng, n);
  }
  eng.transformer.forceUpdate();
  eng.layers.annotation.batchDraw();
  eng.layers.transformer.batchDraw();
}

function eraserBrush(eng: AnnotationEngine, s: number): void {
  const w = eng.store.widths;
  w.eraser = clamp(w.eraser + s, RANGES.eraserWidth.min, RANGES.eraserWidth.max);
  if (eng.lastPointer) showAiEraseBrush(eng, eng.lastPointer);
  showWheelHint(eng, `笔刷 ${w.eraser} px`);
}

export function onWheel(eng: AnnotationEngine, e: WheelEvent): void {
  const st = eng.store;
  if (st.phase === 'select' && st.mode === 'window' && eng.actions.selectionWheel?.(e)) return;
  if (st.phase !== 'annotate') return;
  if (eng.text.wheel(e)) return;
  const el = e.target as Element | null;
  if (el?.tagName === 'TEXTAREA' || document.activeElement?.tagName === 'TEXTAREA') return;
  const set = eng.setters;
  if (st.aiEraseActive && st.aiEraseRegion === 'brush') {
    if (!e.deltaY) return;
    e.preventDefault();
    return eraserBrush(eng, e.deltaY < 0 ? 1 : -1);
  }
  const tool = st.currentTool;
  if (!tool || !e.deltaY) return;
  const s = e.deltaY < 0 ? 1 : -1;
  if (tool === 'eraser' && st.aiEraseRegion !== 'brush') return;
  e.preventDefault();
  switch (tool) {
    case 'magnifier':
      set.setMagnifierZoom(st.magnifier.zoom + 0.1 * s);
      return showWheelHint(eng, `放大 ${st.magnifier.zoom.toFixed(1)}×`);
    case 'mosaic':
      set.setMosaicValue(st.mosaicVal[st.mosaicKind] + s);
      return showWheelHint(eng, `${st.mosaicKind === 'blur' ? '模糊' : '马赛克'} ${st.mosaicVal[st.mosaicKind]}`);
    case 'text':
      set.setFontSize(clamp(st.curFontSize + s, RANGES.fontSize.min, RANGES.fontSize.max));
      return showWheelHint(eng, `字号 ${st.curFontSize} px`);
    case 'step':
    case 'emoji': {
      const factor = s > 0 ? 1.1 : 1 / 1.1;
      st.scales[tool] = clamp(st.scales[tool] * factor, RANGES.stampScale.min, RANGES.stampScale.max);
      scaleSelected(eng, st.scales[tool]);
      rebuildStampPreview(eng);
      return showWheelHint(eng, `大小 ${Math.round(st.scales[tool] * 100)}%`);
    }
    case 'eraser':
      return eraserBrush(eng, s);
    default:
      set.setWidth(currentWidth(st) + s);
      refreshStrokeCursor(eng);
      return showWheelHint(eng, `粗细 ${currentWidth(st)} px`);
  }
}
