// The annotator preferences read from the settings record: the store's switches and the
// engine's own values. One load at mount; every "annotator-prefs-changed" forces another.
import type { CommandCall } from '../command';
import type { AnnotatorStore } from './annotator-store';

export interface EnginePrefs {
  aiSupported: boolean;
  cornerRadius: number;
  captureDoneMode: 'annotate' | 'notify';
  autoOcr: boolean;
}

export const defaultEnginePrefs = (): EnginePrefs => ({
  aiSupported: true, cornerRadius: 0, captureDoneMode: 'notify', autoOcr: false,
});

export function cornerRadiusOf(v: unknown): number {
  return typeof v === 'number' && Number.isFinite(v) ? Math.max(0, Math.min(50, v)) : 0;
}

export interface PrefsLoaderDeps {
  store: AnnotatorStore;
  call: CommandCall;
  log: (msg: string, level?: 'debug') => void;
  mode: string;
  // The selection phase's element-hover animation time.
  hoverAnimMs?: (ms: unknown) => void;
}

export function createPrefsLoader(d: PrefsLoaderDeps) {
  const prefs = defaultEnginePrefs();
  let pending: Promise<void> | null = null;

  async function load(): Promise<void> {
    let s: Record<string, unknown>;
    try {
      s = ((await d.call<Record<string, unknown>>('get_settings')) ?? {}) as Record<string, unknown>;
    } catch {
      return;
    }
    const st = d.store;
    st.uiaElement = !!s.detect_ui_element;
    st.showShortcutHints = s.show_shortcut_hints !== false;
    st.showToolbarGrip = s.show_toolbar_grip !== false;
    st.escConfirmDisabled = !!s.esc_confirm_disabled;
    st.showAiButtons = !s.hide_ai_entry;
    try {
      const cap = await d.call<{ avx2?: unknown } | null>('get_ai_capability');
      prefs.aiSupported = cap?.avx2 !== false;
    } catch {
      /* the earlier flag stays */
    }
    d.log(`[AI] 偏好已加载（${d.mode}）：showAiButtons=${st.showAiButtons} aiSupported=${prefs.aiSupported}`, 'debug');
    d.hoverAnimMs?.(s.uia_hover_anim_ms);
    prefs.cornerRadius = cornerRadiusOf(s.capture_sel_corner_radius);
    prefs.captureDoneMode = s.capture_done_mode === 'annotate' ? 'annotate' : 'notify';
    prefs.autoOcr = !!s.auto_ocr_after_capture;
  }

  return {
    prefs,
    loadAnnotatorPrefs(force = false): Promise<void> {
      if (!pending || force) pending = load();
      return pending;
    },
  };
}
