// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';

import { fakeNative } from '../testing/fake-native';
import { createAnnotatorStore } from './annotator-store';
import { createPrefsLoader } from './annotator-prefs';

function setup(settings: Record<string, unknown> | Error, avx2: unknown = true) {
  const store = createAnnotatorStore();
  const logs: string[] = [];
  const native = fakeNative({
    get_settings: () => { if (settings instanceof Error) throw settings; return settings; },
    get_ai_capability: () => { if (avx2 instanceof Error) throw avx2; return { avx2 }; },
  });
  const hover: unknown[] = [];
  const loader = createPrefsLoader({ store, call: native.call, log: (m) => void logs.push(m), mode: 'screenshot', hoverAnimMs: (ms) => void hover.push(ms) });
  return { store, logs, native, loader, hover };
}

describe('annotator preferences', () => {
  it('fills the store and the engine values from the settings', async () => {
    const { store, logs, loader, hover } = setup({
      detect_ui_element: true, show_shortcut_hints: false, esc_confirm_disabled: true, hide_ai_entry: true,
      capture_sel_corner_radius: 80, capture_done_mode: 'annotate', auto_ocr_after_capture: true, uia_hover_anim_ms: 150,
    }, false);
    await loader.loadAnnotatorPrefs();
    expect([store.uiaElement, store.showShortcutHints, store.showToolbarGrip, store.escConfirmDisabled, store.showAiButtons])
      .toEqual([true, false, true, true, false]);
    expect(loader.prefs).toEqual({ aiSupported: false, cornerRadius: 50, captureDoneMode: 'annotate', autoOcr: true });
    expect(hover).toEqual([150]);
    expect(logs).toEqual(['[AI] 偏好已加载（screenshot）：showAiButtons=false aiSupported=false']);
  });

  it.each([
    [{ capture_done_mode: 'Annotate', capture_sel_corner_radius: 'x' }, 'notify', 0],
    [{ capture_sel_corner_radius: -4 }, 'notify', 0],
    [{ capture_sel_corner_radius: 12.5 }, 'notify', 12.5],
  ])('reads %o as done mode %s, corner radius %d', async (settings, mode, radius) => {
    const { loader } = setup(settings);
    await loader.loadAnnotatorPrefs();
    expect([loader.prefs.captureDoneMode, loader.prefs.cornerRadius]).toEqual([mode, radius]);
  });

  it('keeps everything when the settings cannot be read, and the earlier AI flag when the capability fails', async () => {
    const { store, loader, native } = setup(new Error('broken'));
    store.showAiButtons = false;
    await loader.loadAnnotatorPrefs();
    expect([store.showAiButtons, loader.prefs.captureDoneMode]).toEqual([false, 'notify']);
    native.answers.get_settings = () => ({});
    native.answers.get_ai_capability = () => { throw new Error('no'); };
    await loader.loadAnnotatorPrefs(true);
    expect([store.showAiButtons, loader.prefs.aiSupported]).toEqual([true, true]);
  });

  it('loads once unless forced', async () => {
    const { loader, native } = setup({});
    await Promise.all([loader.loadAnnotatorPrefs(), loader.loadAnnotatorPrefs()]);
    await loader.loadAnnotatorPrefs(true);
    expect(native.commands('get_settings')).toHaveLength(2);
  });
});
