// The hot-key pane's state and behaviour: seven rows, recording a key press into a row,
// clearing a row, restoring the defaults and following the native statuses. The component
// (HotkeyPane.vue) only draws this; the native side is reached through `call`.
import { reactive } from 'vue';

import { callTaking, type CommandCall, type CommandsTaking } from '../shared/command';
import type { Translate } from '../shared/i18n/catalog';
import { hotkeyLabel, hotkeyRecorder, type KeyPress } from './hotkey-text';

export type RowKey = 'capture' | 'captureCopy' | 'customShot' | 'paste' | 'hideAll' | 'passthrough' | 'demo';
export type HotkeyStatus = 'ok' | 'conflict' | 'unset';

export type ShortcutSetter = CommandsTaking<{ shortcut: string }>;

export interface HotkeyRow {
  key: RowKey;
  setter: ShortcutSetter;
  field: string; // in the settings record and the reset answer
  fallback: string; // when the settings record lacks the field
  statusKey: string; // in the native status map
  title: string;
  desc: string;
}

// In display order (capture-and-copy before custom shot, unlike the native order).
export const HOTKEY_ROWS: readonly HotkeyRow[] = [
  row('capture', 'set_capture_shortcut', 'capture_shortcut', 'F1', 'capture', 'settings.general.shortcut', 'settings.general.shortcutDesc'),
  row('captureCopy', 'set_capture_copy_hotkey', 'capture_copy_hotkey', 'Alt+C', 'capture_copy', 'settings.hotkey.captureCopyKey', 'settings.hotkey.captureCopyKeyDesc'),
  row('customShot', 'set_custom_shot_hotkey', 'custom_shot_hotkey', 'Alt+F1', 'custom_shot', 'settings.hotkey.customShotKey', 'settings.hotkey.customShotKeyDesc'),
  row('paste', 'set_paste_hotkey', 'paste_hotkey', 'F3', 'paste', 'settings.paste.pasteKey', 'settings.paste.pasteKeyDesc'),
  row('hideAll', 'set_hide_all_hotkey', 'hide_all_hotkey', 'Shift+F3', 'hide_all', 'settings.paste.hideAllKey', 'settings.paste.hideAllKeyDesc'),
  row('passthrough', 'set_passthrough_hotkey', 'passthrough_hotkey', '', 'passthrough', 'settings.paste.passthroughKey', 'settings.paste.passthroughKeyDesc'),
  row('demo', 'set_demo_hotkey', 'demo_hotkey', 'Pause', 'demo', 'settings.hotkey.demoKey', 'settings.hotkey.demoKeyDesc'),
];

function row(
  key: RowKey,
  setter: ShortcutSetter,
  field: string,
  fallback: string,
  statusKey: string,
  title: string,
  desc: string,
): HotkeyRow {
  return { key, setter, field, fallback, statusKey, title, desc };
}

export interface Toasts {
  success(text: string): void;
  warning(text: string): void;
  error(text: string): void;
}

// Listens to key-downs on the window in the capturing phase; answers the remover.
export type KeyListen = (handler: (e: KeyboardEvent) => void) => () => void;

export const windowKeyListen: KeyListen = (handler) => {
  window.addEventListener('keydown', handler, true);
  return () => window.removeEventListener('keydown', handler, true);
};

export interface HotkeyPaneOptions {
  call: CommandCall;
  t: Translate;
  toast: Toasts;
  listenKeys?: KeyListen;
}

export interface HotkeyPaneState {
  texts: Record<RowKey, string>;
  status: Record<RowKey, HotkeyStatus>;
  recording: boolean;
  recordingRow: RowKey | null;
  recordingText: string;
  resetting: boolean;
}

const errorText = (e: unknown): string => (e instanceof Error ? e.message : String(e));

function isStatus(v: unknown): v is HotkeyStatus {
  return v === 'ok' || v === 'conflict' || v === 'unset';
}

export function createHotkeyPane(opts: HotkeyPaneOptions) {
  const { call, t, toast } = opts;
  const listenKeys = opts.listenKeys ?? windowKeyListen;

  // Before the settings arrive the capture row is empty; every row then takes its field.
  const state = reactive<HotkeyPaneState>({
    texts: { capture: '', captureCopy: 'Alt+C', customShot: 'Alt+F1', paste: 'F3', hideAll: 'Shift+F3', passthrough: '', demo: 'Pause' },
    status: { capture: 'ok', captureCopy: 'ok', customShot: 'ok', paste: 'ok', hideAll: 'ok', passthrough: 'unset', demo: 'ok' },
    recording: false,
    recordingRow: null,
    recordingText: '',
    resetting: false,
  });
  let unlisten: (() => void) | null = null;

  function stopListening(): void {
    unlisten?.();
    unlisten = null;
  }

  function cancelRecording(): void {
    state.recording = false;
    state.recordingRow = null;
    state.recordingText = '';
    stopListening();
  }

  function applySettings(settings: Record<string, unknown>): void {
    for (const r of HOTKEY_ROWS) {
      const v = settings[r.field];
      state.texts[r.key] = typeof v === 'string' ? v : r.fallback;
    }
  }

  async function refreshStatus(): Promise<void> {
    try {
      const map = await call<Record<string, unknown>>('get_shortcut_status');
      for (const r of HOTKEY_ROWS) {
        const s = map?.[r.statusKey];
        if (isStatus(s)) state.status[r.key] = s;
      }
    } catch {
      /* the old statuses stay */
    }
  }

  function entryText(key: RowKey): string {
    if (state.recording && state.recordingRow === key) return state.recordingText || t('settings.general.pressKey');
    const text = state.texts[key];
    return text === '' ? t('settings.general.shortcutUnset') : hotkeyLabel(text);
  }

  function clickEntry(key: RowKey): void {
    if (state.recording && state.recordingRow === key) {
      cancelRecording();
      return;
    }
    state.recording = true;
    state.recordingRow = key;
    state.recordingText = t('settings.general.pressKey');
    if (!unlisten) unlisten = listenKeys(onKeyDown);
  }

  async function record(key: RowKey, text: string): Promise<void> {
    const r = HOTKEY_ROWS.find((x) => x.key === key)!;
    try {
      await callTaking(call, r.setter, { shortcut: text });
      state.texts[key] = text;
      call('track_event_cmd', { name: 'settings_changed', props: { key } }).catch(() => undefined);
      toast.success(t('settings.msg.shortcutUpdated', { key: hotkeyLabel(text) }));
      void refreshStatus();
    } catch (e) {
      toast.error(t('settings.msg.setFail', { msg: errorText(e) }));
    } finally {
      state.recordingText = '';
    }
  }

  function onKeyDown(e: KeyboardEvent | (KeyPress & { key: string; preventDefault(): void; stopPropagation(): void })): void {
    e.preventDefault();
    e.stopPropagation();
    const key = state.recordingRow;
    if (!state.recording || !key) return;
    if (e.key === 'Escape') {
      cancelRecording();
      return;
    }
    const recorded = hotkeyRecorder(e);
    if (recorded.text === null) {
      state.recordingText = recorded.modifiers.length
        ? `${recorded.modifiers.map(hotkeyLabel).join(' + ')} + …`
        : t('settings.general.pressKey');
      return;
    }
    stopListening();
    state.recording = false;
    state.recordingRow = null;
    void record(key, recorded.text);
  }

  async function clear(key: RowKey): Promise<void> {
    const r = HOTKEY_ROWS.find((x) => x.key === key)!;
    try {
      await callTaking(call, r.setter, { shortcut: '' });
      state.texts[key] = '';
      void refreshStatus();
    } catch (e) {
      toast.error(t('settings.msg.setFail', { msg: errorText(e) }));
    }
  }

  async function restoreDefaults(): Promise<void> {
    if (state.resetting) return;
    cancelRecording();
    state.resetting = true;
    try {
      const answer = await call<Record<string, unknown>>('reset_hotkeys');
      applySettings(answer ?? {});
      const status = (answer?.status ?? {}) as Record<string, unknown>;
      let conflicts = 0;
      for (const r of HOTKEY_ROWS) {
        const s = status[r.statusKey];
        if (isStatus(s)) state.status[r.key] = s;
        if (s === 'conflict') conflicts += 1;
      }
      if (conflicts > 0) toast.warning(t('settings.msg.resetHotkeysConflict', { count: conflicts }));
      else toast.success(t('settings.msg.resetHotkeysDone'));
      call('track_event_cmd', { name: 'settings_changed', props: { key: 'hotkeys_reset' } }).catch(() => undefined);
    } catch (e) {
      toast.error(t('settings.msg.resetFail', { msg: errorText(e) }));
    } finally {
      state.resetting = false;
    }
  }

  return {
    state,
    rows: HOTKEY_ROWS,
    applySettings,
    refreshStatus,
    entryText,
    clickEntry,
    onKeyDown,
    clear,
    restoreDefaults,
    cancelRecording,
    dispose: cancelRecording,
  };
}

export type HotkeyPane = ReturnType<typeof createHotkeyPane>;
