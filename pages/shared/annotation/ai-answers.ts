// How the AI actions read a failed native answer. The native side marks the failures a page
// must tell apart with a code before a colon; anything else is shown as it is.
import { NOT_AVAILABLE_PREFIX } from '../command';

export type AiAction = 'cutout' | 'erase';

export type AiFailure =
  // This build has no such native command yet: the shared "not available" hint.
  | { kind: 'notAvailable' }
  // The processor lacks AVX2: the unsupported-processor dialog.
  | { kind: 'cpu' }
  // Cut-out: the model is not there; the text after the last colon says what to do.
  | { kind: 'modelUnavailable'; text: string }
  // Erase: the model is not there; the page's own notice.
  | { kind: 'modelMissing' }
  | { kind: 'other'; text: string };

export function classifyAiFailure(action: AiAction, text: string): AiFailure {
  if (text.startsWith(NOT_AVAILABLE_PREFIX)) return { kind: 'notAvailable' };
  if (text.includes('CPU_NO_AVX2')) return { kind: 'cpu' };
  if (action === 'cutout' && text.includes('AI_SDK_UNAVAILABLE')) {
    return { kind: 'modelUnavailable', text: text.slice(text.lastIndexOf(':') + 1).trim() };
  }
  if (action === 'erase' && text.includes('ERASE_MODEL_MISSING')) return { kind: 'modelMissing' };
  return { kind: 'other', text };
}

// The Base64 part of a "data:" address, as the native commands take pictures.
export function base64Of(dataUrl: string): string {
  const comma = dataUrl.indexOf(',');
  return comma < 0 ? dataUrl : dataUrl.slice(comma + 1);
}

// The busy outline's colour steps: at most one step of 8 degrees per 33 ms, whatever the
// frame rate, so that it turns at the same speed on every screen.
export const BUSY_STEP_MS = 33;
export function busyHueStep(state: { hue: number; last: number }, now: number): boolean {
  if (now - state.last < BUSY_STEP_MS) return false;
  state.hue = (state.hue + 8) % 360;
  state.last = now;
  return true;
}
