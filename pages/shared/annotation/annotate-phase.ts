// The hand-over into annotation for a page that chose the region itself: one call puts the
// capture on a stage (made on first use, reused afterwards) and starts the annotate phase.
import type { CommandCall } from '../command';
import type { MonitorRect } from '../store/annotator-store';
import { setBackgroundPicture, setBackgroundStrips, type Strip } from './engine/background';
import { AnnotationEngine, type EngineActions } from './engine/engine';
import type { Point, Rect } from './types';

export interface CaptureGeometry {
  // Physical pixels of the captured desktop.
  width: number;
  height: number;
  originX?: number;
  originY?: number;
  // The pointer at capture time, physical pixels from the capture's top-left corner.
  cursor?: Point | null;
  copyOnly?: boolean;
  monitors?: MonitorRect[];
  activeMonitor?: MonitorRect | null;
}

export interface AnnotateStart {
  host: HTMLElement;
  background: CanvasImageSource | Strip[];
  capture: CaptureGeometry;
  // Stage (CSS) pixels of the chosen region.
  region: Rect;
  // Physical pixels per stage pixel; the capture width over the viewport width when absent.
  scaleRatio?: number;
  actions?: EngineActions;
  call?: CommandCall;
}

let engine: AnnotationEngine | null = null;

export function annotationEngine(opts: { call?: CommandCall; actions?: EngineActions } = {}): AnnotationEngine {
  engine ??= new AnnotationEngine({ mode: 'screenshot', call: opts.call, actions: opts.actions });
  if (opts.actions) Object.assign(engine.actions, opts.actions);
  return engine;
}

export async function startAnnotatePhase(o: AnnotateStart): Promise<AnnotationEngine> {
  const eng = annotationEngine({ call: o.call, actions: o.actions });
  if (!eng.stage) eng.mount(o.host);
  else eng.resetStage();
  const c = o.capture;
  eng.pixelRatio = o.scaleRatio ?? c.width / window.innerWidth;
  eng.origin = { x: c.originX ?? 0, y: c.originY ?? 0 };
  eng.copyOnly = !!c.copyOnly;
  eng.store.monitors = c.monitors ?? [];
  eng.store.activeMonitor = c.activeMonitor ?? null;
  if (c.cursor) eng.setLastPointer({ x: c.cursor.x / eng.pixelRatio, y: c.cursor.y / eng.pixelRatio });
  eng.keyboard.rearmFirstKeyLog();
  const size = { width: c.width, height: c.height };
  if (Array.isArray(o.background)) setBackgroundStrips(eng, o.background, size);
  else setBackgroundPicture(eng, o.background, size);
  await eng.loadAnnotatorPrefs();
  eng.setRegion(o.region);
  eng.enterAnnotate();
  return eng;
}
