// Moving and resizing the region with no tool chosen: a press inside moves it, a press on
// or outside its edge resizes it (a far press makes the sides jump to the pointer first).
import { moveRegion, regionResizeRule, regionZone, physical, sameRegion } from '../geometry/region-rules';
import type { Direction, Point, Rect } from '../types';
import { redrawRegion, setRegion, showSizeHint, stageBounds } from './region-frame';
import type { AnnotationEngine } from './engine';

export interface RegionGesture {
  mode: 'move' | 'resize';
  dir: Direction | null;
  press: Point;
  region: Rect;
}

// Counts the events and redraws of one region gesture and logs them at its end.
export class RegionProbe {
  private events = 0;
  private redraws = 0;
  private readonly started = performance.now();

  constructor(private readonly tag: string) {}

  count(): void { this.events++; }

  redrawn(): void { this.redraws++; }

  line(): string | null {
    if (!this.events) return null;
    const ms = performance.now() - this.started;
    return `[选区拖曳探针] 标签=${this.tag} 时长=${Math.round(ms)}ms 事件=${this.events} 重绘=${this.redraws}`;
  }
}

export function startRegionGesture(eng: AnnotationEngine, p: Point): void {
  const r = eng.region;
  if (eng.mode === 'editor' || !r) return;
  const zone = regionZone(r, p);
  if (zone.kind === 'inside') {
    eng.pointer.regionGesture = { mode: 'move', dir: null, press: p, region: { ...r } };
    eng.regionProbe = new RegionProbe('move');
  } else {
    eng.regionProbe = new RegionProbe(`resize:${zone.dir}${zone.near ? '' : ':jump'}`);
    const start = zone.near ? r : regionResizeRule(r, zone.dir, p, stageBounds(eng));
    if (!zone.near) setRegion(eng, start);
    eng.pointer.regionGesture = { mode: 'resize', dir: zone.dir, press: p, region: { ...start } };
  }
  if (eng.store.ocr.lite) eng.store.ocr.dragging = true;
}

export function moveRegionGesture(eng: AnnotationEngine, p: Point): void {
  const g = eng.pointer.regionGesture;
  if (!g) return;
  eng.regionProbe?.count();
  const st = eng.stage!;
  eng.region = g.mode === 'move'
    ? moveRegion(g.region, p.x - g.press.x, p.y - g.press.y, st.width(), st.height())
    : regionResizeRule(g.region, g.dir!, p, stageBounds(eng));
  redrawRegion(eng);
}

export function endRegionGesture(eng: AnnotationEngine): void {
  const g = eng.pointer.regionGesture;
  if (!g) return;
  eng.pointer.regionGesture = null;
  eng.store.ocr.dragging = false;
  if (eng.region) showSizeHint(eng, eng.region);
  const line = eng.regionProbe?.line();
  eng.regionProbe = null;
  if (line) eng.log(line);
  if (!eng.prefs.autoOcr) return;
  const r = eng.region;
  const changed = !!r && !sameRegion(r, g.region);
  if (!eng.store.ocr.lite) return eng.log('[OCR] 跳过自动提取文字：非精简版态', 'debug');
  if (changed && r) {
    eng.log(`[OCR] 自动提取文字：触发=选区变化重跑 尺寸=${physical(r.w, eng.pixelRatio)}x${physical(r.h, eng.pixelRatio)}`, 'debug');
    eng.bump('feature.ocr_auto');
    eng.actions.ocrAction?.(true);
  }
}
