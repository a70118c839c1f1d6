import { beforeEach, describe, expect, it } from 'vitest';

import { setLocale, translate } from '../shared/i18n/catalog';
import { fakeNative, type FakeNative } from '../shared/testing/fake-native';
import { createDesktopState, desktopPane, loadDesktop, presetOf, shown, type DesktopState } from './desktop-pane';

const ALL_SUPPORTED = { icons_hidden: true, theme: true, wallpaper: true, taskbar_autohide: true, new_virtual_desktop: true };

describe('presentation pane', () => {
  let native: FakeNative;
  let s: DesktopState;
  let toasts: string[];
  let tracked: [string, unknown][];
  let pane: ReturnType<typeof desktopPane>;

  beforeEach(() => {
    setLocale('en');
    toasts = [];
    tracked = [];
    native = fakeNative({
      desktop_set_preset: () => null,
      desktop_toggle_demo: () => null,
      desktop_restore: () => null,
      desktop_get_state: () => ({ icons_hidden: false, theme: 'light', has_baseline: true, supports: ALL_SUPPORTED }),
    });
    s = createDesktopState();
    pane = desktopPane(s, {
      call: native.call,
      t: translate,
      toast: { success: (m) => toasts.push(`success:${m}`), error: (m) => toasts.push(`error:${m}`) },
      track: (k, v) => tracked.push([k, v]),
    });
  });

  it('loads the mode, the preset (fields of the right type only) and what the desktop supports', () => {
    loadDesktop(
      s,
      { demo_on: true, desktop_preset: { icons_hidden: true, theme: 'Dark', wallpaper: 'yes', hide_taskbar_badges: true } },
      { has_baseline: true, supports: { ...ALL_SUPPORTED, taskbar_autohide: false } },
    );
    expect(s.modeOn).toBe(true);
    expect(s.iconsHidden).toBe(true);
    expect(s.theme).toBe('Dark');
    expect(s.wallpaper).toBe(true);
    expect(s.hasBaseline).toBe(true);
    expect(s.supports.taskbar_autohide).toBe(false);
    // A stored theme that is neither light nor dark goes out as light; badges go back unchanged.
    expect(presetOf(s)).toEqual({
      icons_hidden: true,
      theme: 'light',
      wallpaper: true,
      taskbar_autohide: false,
      hide_taskbar_badges: true,
      new_virtual_desktop: true,
    });
  });

  it('sends the whole preset for every control', async () => {
    await pane.setSwitch('iconsHidden', true);
    await pane.setTheme('dark');
    await pane.setSwitch('wallpaper', false);
    await pane.setSwitch('newVirtualDesktop', false);
    await pane.setSwitch('autohide', true);
    const sent = native.commands('desktop_set_preset').map((a) => a.preset);
    expect(sent).toEqual([
      { icons_hidden: true, theme: 'light', wallpaper: true, taskbar_autohide: false, hide_taskbar_badges: false, new_virtual_desktop: true },
      { icons_hidden: true, theme: 'dark', wallpaper: true, taskbar_autohide: false, hide_taskbar_badges: false, new_virtual_desktop: true },
      { icons_hidden: true, theme: 'dark', wallpaper: false, taskbar_autohide: false, hide_taskbar_badges: false, new_virtual_desktop: true },
      { icons_hidden: true, theme: 'dark', wallpaper: false, taskbar_autohide: false, hide_taskbar_badges: false, new_virtual_desktop: false },
      { icons_hidden: true, theme: 'dark', wallpaper: false, taskbar_autohide: true, hide_taskbar_badges: false, new_virtual_desktop: false },
    ]);
    expect(tracked).toEqual([
      ['desktop_icons_hidden', 'on'],
      ['desktop_theme', 'dark'],
      ['desktop_wallpaper', 'off'],
      ['desktop_new_virtual_desktop', 'off'],
      ['desktop_taskbar_autohide', 'on'],
    ]);
    expect(s.busy).toBe(false);
  });

  it('flips a failed control back and shows the native error', async () => {
    native.answers.desktop_set_preset = () => {
      throw new Error('设置主题失败: 设置项不可写: org.gnome.desktop.interface color-scheme');
    };
    native.answers.desktop_toggle_demo = () => {
      throw new Error('新建虚拟桌面失败: 窗口管理器未在时限内响应 _NET_NUMBER_OF_DESKTOPS');
    };
    await pane.setSwitch('iconsHidden', true);
    await pane.setTheme('dark');
    await pane.setSwitch('wallpaper', false);
    await pane.setMode(true);
    expect(s.iconsHidden).toBe(false);
    expect(s.theme).toBe('light');
    expect(s.wallpaper).toBe(true);
    expect(s.modeOn).toBe(false);
    expect(s.switching).toBe(false);
    expect(toasts).toEqual([
      'error:Failed: 设置主题失败: 设置项不可写: org.gnome.desktop.interface color-scheme',
      'error:Failed: 设置主题失败: 设置项不可写: org.gnome.desktop.interface color-scheme',
      'error:Failed: 设置主题失败: 设置项不可写: org.gnome.desktop.interface color-scheme',
      'error:Failed: 新建虚拟桌面失败: 窗口管理器未在时限内响应 _NET_NUMBER_OF_DESKTOPS',
    ]);
    expect(tracked).toEqual([]);
  });

  it('switches the mode, refreshes the baseline and restores', async () => {
    await pane.setMode(true);
    expect(native.commands('desktop_toggle_demo')).toEqual([{ on: true }]);
    expect(s.modeOn).toBe(true);
    expect(s.hasBaseline).toBe(true);
    await pane.restore();
    expect(toasts).toEqual(['success:Desktop restored to its previous state']);
    expect(tracked).toEqual([
      ['desktop_demo', 'on'],
      ['desktop_restore', 'done'],
    ]);
    expect(s.modeOn).toBe(true);
  });

  it('follows "demo-changed" from the hot key and the tray', () => {
    pane.onDemoChanged({ on: true, preset: { icons_hidden: false, theme: 'Dark', wallpaper: false, new_virtual_desktop: 'x' } });
    expect(s.modeOn).toBe(true);
    expect(s.hasBaseline).toBe(true);
    expect(s.iconsHidden).toBe(false);
    expect(s.theme).toBe('light');
    expect(s.wallpaper).toBe(false);
    expect(s.newVirtualDesktop).toBe(true);
  });

  it('shows a switch the desktop lacks as off', () => {
    s.autohide = true;
    s.supports.taskbar_autohide = false;
    expect(shown(s, 'autohide')).toBe(false);
    s.supports.taskbar_autohide = true;
    expect(shown(s, 'autohide')).toBe(true);
  });
});
