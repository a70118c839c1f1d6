// Thin wrappers over the shell's page-side event operations.
import { emitAll, listen as bridgeListen, op } from './bridge';

export const LANGUAGE_CHANGED = 'language-changed';
export const UI_THEME_CHANGED = 'ui-theme-changed';
export const UI_FONT_CHANGED = 'ui-font-changed';
// From the native side: the desktop's colour preference turned ("dark" or "light").
export const SYSTEM_THEME_CHANGED = 'system-theme-changed';

// Returns the function that removes the listener.
export function listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  return bridgeListen<T>(event, handler);
}

export function listenOnce<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  const stop = bridgeListen<T>(event, (payload) => {
    stop();
    handler(payload);
  });
  return stop;
}

// To every open page, this one included.
export function emit(event: string, payload: unknown = null): Promise<void> {
  return emitAll(event, payload);
}

// To the one window with that label.
export function emitTo(label: string, event: string, payload: unknown = null): Promise<void> {
  return op<void>('event.emit_to', { label, event, payload });
}
