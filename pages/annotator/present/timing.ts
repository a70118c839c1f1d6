// The page's presentation report, sent with "capture_presented" (keys in the order the native
// side documents them).

export interface FrontendCaptureTiming {
  transport: string;
  prefsMs: number; resizeMs: number; stageMs: number; imageMs: number; sharedWaitMs: number;
  sharedRendererMode: string; sharedTextureMode: string;
  sharedSetupMs: number; sharedResizeMs: number; sharedTextureAllocMs: number; sharedUploadMs: number;
  sharedRenderMs: number; sharedBytes: number; fallbackReason: string;
  slowestTileMs: number; composeMs: number; backgroundMs: number; initialSelectionMs: number; showMs: number;
  showTarnMs: number; showBridgeMs: number; showWindowLookupMs: number; showMainThreadDispatchMs: number;
  showMainThreadQueueMs: number; showWindowMs: number; showActivationMs: number; showMainThreadTotalMs: number;
  showResultWaitMs: number; showCleanupMs: number;
  presentWaitMs: number; presentFrame1Ms: number; presentFrame2Ms: number; presentTimeoutCount: number;
  prePresentMouseMoves: number; frontendTotalMs: number; viewportWidth: number; viewportHeight: number;
  tileCount: number; tileLoadsMs: number[]; dpr: number;
}

export function newTiming(dpr: number): FrontendCaptureTiming {
  return {
    transport: 'pending', prefsMs: 0, resizeMs: 0, stageMs: 0, imageMs: 0, sharedWaitMs: 0,
    sharedRendererMode: '-', sharedTextureMode: '-', sharedSetupMs: 0, sharedResizeMs: 0, sharedTextureAllocMs: 0,
    sharedUploadMs: 0, sharedRenderMs: 0, sharedBytes: 0, fallbackReason: '', slowestTileMs: 0, composeMs: 0,
    backgroundMs: 0, initialSelectionMs: 0, showMs: 0, showTarnMs: 0, showBridgeMs: 0, showWindowLookupMs: 0,
    showMainThreadDispatchMs: 0, showMainThreadQueueMs: 0, showWindowMs: 0, showActivationMs: 0,
    showMainThreadTotalMs: 0, showResultWaitMs: 0, showCleanupMs: 0, presentWaitMs: 0, presentFrame1Ms: 0,
    presentFrame2Ms: 0, presentTimeoutCount: 0, prePresentMouseMoves: 0, frontendTotalMs: 0, viewportWidth: 0,
    viewportHeight: 0, tileCount: 0, tileLoadsMs: [], dpr,
  };
}

const ms = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : 0);

// Copies the answer of "show_annotator" into the report.
export function copyShowTiming(t: FrontendCaptureTiming, answer: unknown, showMs: number): void {
  const a = (answer ?? {}) as Record<string, unknown>;
  t.showMs = showMs;
  t.showTarnMs = ms(a.tarnTotalMs);
  t.showWindowLookupMs = ms(a.windowLookupMs);
  t.showMainThreadDispatchMs = ms(a.mainThreadDispatchMs);
  t.showMainThreadQueueMs = ms(a.mainThreadQueueMs);
  t.showWindowMs = ms(a.windowShowMs);
  t.showActivationMs = ms(a.activationMs);
  t.showMainThreadTotalMs = ms(a.mainThreadTotalMs);
  t.showResultWaitMs = ms(a.resultWaitMs);
  t.showCleanupMs = ms(a.cleanupMs);
  t.showBridgeMs = Math.max(0, showMs - t.showTarnMs);
}

// The reason of a failed GPU/draw path, as the report carries it.
export function renderFailureReason(error: unknown): string {
  const text = (error instanceof Error ? error.message : String(error ?? '')).replace(/\s+/g, '_').slice(0, 180);
  return text || 'sharedbuffer-render-failed';
}
