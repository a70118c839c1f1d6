import { describe, expect, it } from 'vitest';

import { fakeNative } from '../shared/testing/fake-native';
import { DEFAULT_FILE_NAME_TEMPLATE } from '../shared/store/file-name';
import {
  cornerRadiusFrom,
  createSettingsState,
  firstLoad,
  joinFolder,
  qualityFrom,
  restorableFrom,
  stepFontSize,
} from './settings-model';
import { createSettingsContext } from './settings-context';

const NA = (what: string) => () => {
  throw new Error(`NOT_AVAILABLE:${what}功能尚未提供 (not available yet: ${what})`);
};

const ABOUT = { name: 'Vantrix', version: '1.2.3', channel: 'stable', build_time: '2026-01-01' };

describe('settings value rules', () => {
  it.each([
    ['', -1],
    [null, -1],
    [250, 100],
    [-7, -1],
    [55.5, 56],
    [0, 0],
  ])('quality %s → %s', (input, out) => expect(qualityFrom(input)).toBe(out));

  it.each([
    [12.6, 13],
    ['12.4', 12],
    [99, 50],
    [-3, 0],
    ['wide', null],
    ['', null],
  ])('corner radius %s → %s', (input, out) => expect(cornerRadiusFrom(input)).toBe(out));

  it('restorable pins: empty is 0, bounds 0..20', () => {
    expect(restorableFrom(null)).toBe(0);
    expect(restorableFrom(25)).toBe(20);
    expect(restorableFrom(3.4)).toBe(3);
  });

  it('font size steps along the list; an unlisted size goes to the nearest, the smaller on a tie', () => {
    expect(stepFontSize(14, 1)).toBe(15);
    expect(stepFontSize(12, -1)).toBe(12);
    expect(stepFontSize(20, 1)).toBe(20);
    expect(stepFontSize(17, 1)).toBe(16);
    expect(stepFontSize(17, -1)).toBe(16);
    expect(stepFontSize(19, 1)).toBe(18);
  });

  it.each([
    ['C:\\Shots\\', 'a.png', 'C:/Shots/a.png'],
    ['/home/u/Pictures//', 'a.png', '/home/u/Pictures/a.png'],
    ['', 'a.png', 'a.png'],
  ])('joins %s and %s', (dir, name, out) => expect(joinFolder(dir, name)).toBe(out));
});

describe('first load', () => {
  const baseAnswers = () => ({
    get_settings: () => ({
      language: 'de',
      ui_theme: 'dark',
      ui_font_size: 0,
      autostart: true,
      capture_done_mode: 'weird',
      uia_hover_anim_ms: 0,
      capture_sel_corner_radius: 99,
      capture_page_visited: false,
      pin_copy_transparency: 'white',
      telemetry_enabled: false,
      tray_icon_theme: '05',
    }),
    get_autostart: () => false,
    get_about: () => ABOUT,
    list_cutout_models: NA('background removal'),
    get_translate_stats: NA('online translation'),
    get_save_config: () => ({ quality: 80, name_template: '', quick_dir: '/q', auto_enabled: true }),
    desktop_get_state: NA('presentation mode'),
    get_log_level: () => 'verbose',
    get_update_state: NA('updates'),
    get_feedback_prompt_status: NA('feedback'),
  });

  it('fills every control by its rule, the log-on state from the entry, not the setting', async () => {
    const state = createSettingsState();
    const native = fakeNative(baseAnswers());
    expect(await firstLoad(state, native.call)).toBeNull();
    expect(state.loading).toBe(false);
    expect(state.autostart).toBe(false);
    expect(state.language).toBe('de');
    expect(state.fontSize).toBe(14);
    expect(state.captureDoneMode).toBe('notify');
    expect(state.hoverAnim).toBe(false);
    expect(state.cornerRadius).toBe(50);
    expect(state.captureNavDot && state.captureInPaneDot).toBe(true);
    expect(state.copyTransparency).toBe('white');
    expect(state.telemetry).toBe(false);
    expect([state.trayIcon, state.trayColor]).toEqual(['custom', '05']);
    expect(state.quality).toBe(80);
    expect(state.nameTemplate).toBe(DEFAULT_FILE_NAME_TEMPLATE);
    expect([state.quickDir, state.autoDir, state.autoEnabled]).toEqual(['/q', '', true]);
    expect(state.logLevel).toBe('verbose');
    expect(state.missing).toEqual({ cutout: true, translate: true, presentation: true, updates: true, feedback: true });
    expect(state.trayLight).toBe(true);
  });

  it.each([
    [{ theme: 'dark' }, false],
    [{ theme: 'light' }, true],
    [null, true],
  ])('takes the taskbar look for the tray preview from the desktop state %j', async (desktop, light) => {
    const state = createSettingsState();
    expect(await firstLoad(state, fakeNative({ ...baseAnswers(), desktop_get_state: () => desktop }).call)).toBeNull();
    expect(state.trayLight).toBe(light);
  });

  it('falls back to the stored choice when the entry cannot be read, and to page defaults without a save config', async () => {
    const state = createSettingsState();
    const native = fakeNative({
      ...baseAnswers(),
      get_autostart: () => {
        throw new Error('查询自启动状态失败: denied');
      },
      get_save_config: () => {
        throw new Error('boom');
      },
      get_update_state: () => ({}),
    });
    expect(await firstLoad(state, native.call)).toBeNull();
    expect(state.autostart).toBe(true);
    expect([state.quality, state.rememberExt, state.quickNotify, state.autoEnabled]).toEqual([-1, true, true, false]);
    // A real failure is not a missing feature.
    expect(state.missing.updates).toBe(false);
  });

  it('answers the failure of get_settings or get_about and still ends loading', async () => {
    const state = createSettingsState();
    const native = fakeNative({
      ...baseAnswers(),
      get_about: () => {
        throw new Error('no about');
      },
    });
    expect(await firstLoad(state, native.call)).toBe('no about');
    expect(state.loading).toBe(false);
    expect(state.language).toBe('de');
  });
});

describe('controls that roll back', () => {
  it('restores the old value and shows the failure', async () => {
    const state = createSettingsState();
    const errors: string[] = [];
    const native = fakeNative({
      set_shortcut_hints: () => {
        throw new Error('disk full');
      },
      set_toolbar_grip: () => null,
    });
    const toast = { success() {}, info() {}, warning() {}, error: (s: string) => errors.push(s) };
    const ctx = createSettingsContext(state, native.call, (k, a) => `${k}:${a?.msg ?? ''}`, toast);
    expect(await ctx.change('shortcutHints', false, 'set_shortcut_hints', { enabled: false })).toBe(false);
    expect(state.shortcutHints).toBe(true);
    expect(errors).toEqual(['settings.msg.setFail:disk full']);
    expect(await ctx.change('toolbarGrip', false, 'set_toolbar_grip', { enabled: false })).toBe(true);
    expect(state.toolbarGrip).toBe(false);
    expect(native.commands('set_toolbar_grip')).toEqual([{ enabled: false }]);
  });
});
