import { beforeEach, describe, expect, it } from 'vitest';

import { setLocale, translate } from '../shared/i18n/catalog';
import { fakeNative, type FakeNative } from '../shared/testing/fake-native';
import { createHotkeyPane, type HotkeyPane } from './hotkey-pane';

interface Key {
  key: string;
  code: string;
  ctrlKey?: boolean;
  shiftKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
}

const STATUS_OK = {
  capture: 'ok',
  custom_shot: 'ok',
  capture_copy: 'ok',
  paste: 'ok',
  hide_all: 'ok',
  passthrough: 'unset',
  demo: 'ok',
};

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('hot-key pane', () => {
  let native: FakeNative;
  let pane: HotkeyPane;
  let toasts: string[];
  let handler: ((e: KeyboardEvent) => void) | null;
  let prevented: number;

  function keydown(k: Key): void {
    const e = {
      ctrlKey: false,
      shiftKey: false,
      altKey: false,
      metaKey: false,
      ...k,
      preventDefault: () => (prevented += 1),
      stopPropagation: () => undefined,
    };
    handler?.(e as unknown as KeyboardEvent);
  }

  beforeEach(() => {
    setLocale('en');
    toasts = [];
    handler = null;
    prevented = 0;
    native = fakeNative({
      get_shortcut_status: () => STATUS_OK,
      set_capture_shortcut: () => null,
      set_paste_hotkey: ({ shortcut }) => {
        if (shortcut === 'F9') throw new Error('注册新快捷键失败（可能被占用）: 该组合键已被其他程序占用 (X11 BadAccess)');
        return null;
      },
      set_passthrough_hotkey: () => null,
      track_event_cmd: () => null,
    });
    pane = createHotkeyPane({
      call: native.call,
      t: translate,
      toast: {
        success: (s) => toasts.push(`success:${s}`),
        warning: (s) => toasts.push(`warning:${s}`),
        error: (s) => toasts.push(`error:${s}`),
      },
      listenKeys: (h) => {
        handler = h;
        return () => {
          handler = null;
        };
      },
    });
  });

  it('starts from the fallbacks and takes the stored texts', () => {
    expect(pane.state.texts.capture).toBe('');
    expect(pane.state.status.passthrough).toBe('unset');
    expect(pane.entryText('passthrough')).toBe('Not set');
    pane.applySettings({ capture_shortcut: 'Control+Shift+KeyA', paste_hotkey: '' });
    expect(pane.entryText('capture')).toBe('Ctrl + Shift + A');
    expect(pane.entryText('paste')).toBe('Not set');
    expect(pane.state.texts.demo).toBe('Pause'); // missing field: its fallback
  });

  it('shows held modifiers, then records the chord', async () => {
    pane.clickEntry('capture');
    expect(pane.entryText('capture')).toBe('Press a key…');
    keydown({ key: 'Control', code: 'ControlLeft', ctrlKey: true });
    keydown({ key: 'Shift', code: 'ShiftLeft', ctrlKey: true, shiftKey: true });
    expect(pane.entryText('capture')).toBe('Ctrl + Shift + …');
    keydown({ key: 'A', code: 'KeyA', ctrlKey: true, shiftKey: true });
    expect(handler).toBeNull();
    await flush();
    expect(native.commands('set_capture_shortcut')).toEqual([{ shortcut: 'Control+Shift+KeyA' }]);
    expect(pane.state.texts.capture).toBe('Control+Shift+KeyA');
    expect(toasts).toEqual(['success:Shortcut updated to Ctrl + Shift + A']);
    expect(native.commands('track_event_cmd')).toEqual([{ name: 'settings_changed', props: { key: 'capture' } }]);
    expect(native.commands('get_shortcut_status').length).toBe(1);
    expect(prevented).toBe(3);
  });

  it('Escape cancels, and the row shows its text again', () => {
    pane.applySettings({ paste_hotkey: 'F3' });
    pane.clickEntry('paste');
    keydown({ key: 'Escape', code: 'Escape', ctrlKey: true });
    expect(pane.state.recording).toBe(false);
    expect(handler).toBeNull();
    expect(pane.entryText('paste')).toBe('F3');
    expect(native.commands('set_paste_hotkey')).toEqual([]);
  });

  it('a refused key keeps the old text and shows the native reason', async () => {
    pane.applySettings({ paste_hotkey: 'F3' });
    pane.clickEntry('paste');
    keydown({ key: 'F9', code: 'F9' });
    await flush();
    expect(pane.state.texts.paste).toBe('F3');
    expect(toasts).toEqual(['error:Failed: 注册新快捷键失败（可能被占用）: 该组合键已被其他程序占用 (X11 BadAccess)']);
    expect(native.commands('track_event_cmd')).toEqual([]);
  });

  it('clicking the recorded entry again cancels; another entry moves the recording', () => {
    pane.clickEntry('capture');
    const first = handler;
    pane.clickEntry('paste');
    expect(pane.state.recordingRow).toBe('paste');
    expect(handler).toBe(first); // installed once
    pane.clickEntry('paste');
    expect(pane.state.recording).toBe(false);
    expect(handler).toBeNull();
  });

  it('an earlier answer clears the display text of a row recorded meanwhile', async () => {
    pane.clickEntry('capture');
    keydown({ key: 'F2', code: 'F2' });
    pane.clickEntry('paste');
    keydown({ key: 'Control', code: 'ControlLeft', ctrlKey: true });
    expect(pane.entryText('paste')).toBe('Ctrl + …');
    await flush();
    expect(pane.state.recordingRow).toBe('paste');
    expect(pane.entryText('paste')).toBe('Press a key…');
  });

  it('clearing sends an empty text, without a toast or usage event', async () => {
    pane.applySettings({ passthrough_hotkey: 'Ctrl+T' });
    await pane.clear('passthrough');
    expect(native.commands('set_passthrough_hotkey')).toEqual([{ shortcut: '' }]);
    expect(pane.state.texts.passthrough).toBe('');
    expect(pane.state.recording).toBe(false);
    expect(toasts).toEqual([]);
    expect(native.commands('track_event_cmd')).toEqual([]);
  });

  it('restoring the defaults counts the conflicts', async () => {
    native.answers.reset_hotkeys = () => ({
      capture_shortcut: 'F1',
      custom_shot_hotkey: 'Alt+F1',
      capture_copy_hotkey: 'Alt+C',
      paste_hotkey: 'F3',
      hide_all_hotkey: 'Shift+F3',
      passthrough_hotkey: '',
      demo_hotkey: 'Pause',
      status: { ...STATUS_OK, demo: 'conflict' },
    });
    pane.clickEntry('capture');
    await pane.restoreDefaults();
    expect(pane.state.recording).toBe(false);
    expect(pane.state.texts.capture).toBe('F1');
    expect(pane.state.status.demo).toBe('conflict');
    expect(toasts).toEqual(['warning:Defaults restored; 1 hotkey(s) are occupied or could not be registered']);
    expect(native.commands('track_event_cmd')).toEqual([{ name: 'settings_changed', props: { key: 'hotkeys_reset' } }]);
    expect(pane.state.resetting).toBe(false);
  });

  it('a failed reset says so and frees the button', async () => {
    native.answers.reset_hotkeys = () => {
      throw new Error('写入 settings.json 失败: disk full');
    };
    await pane.restoreDefaults();
    expect(toasts).toEqual(['error:Failed to restore defaults: 写入 settings.json 失败: disk full']);
    expect(pane.state.resetting).toBe(false);
  });

  it('a failed status refresh keeps the old statuses', async () => {
    native.answers.get_shortcut_status = () => {
      throw new Error('x');
    };
    pane.state.status.paste = 'conflict';
    await pane.refreshStatus();
    expect(pane.state.status.paste).toBe('conflict');
  });

  it('shows the Chinese texts', () => {
    setLocale('zh-CN');
    expect(pane.entryText('passthrough')).toBe('未设置');
    pane.clickEntry('demo');
    expect(pane.entryText('demo')).toBe('请按下按键…');
  });
});
