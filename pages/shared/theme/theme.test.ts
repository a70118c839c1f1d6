// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { nextTick } from 'vue';

import { fakeNative } from '../testing/fake-native';
import {
  applyThemeVariables,
  desktopTheme,
  followResolvedTheme,
  loadUiTheme,
  osTheme,
  resolvedTheme,
  uiThemeSetting,
} from './theme';
import { THEME_VARIABLES } from './variables';

const rootVar = (name: string) => document.documentElement.style.getPropertyValue(name);

afterEach(() => {
  uiThemeSetting.value = 'system';
  osTheme.value = null;
  desktopTheme.value = null;
});

describe('theme variables', () => {
  it('writes all 81 variables for the mode, then the colour scheme', () => {
    expect(new Set(THEME_VARIABLES.map(([n]) => n)).size).toBe(81);
    applyThemeVariables('dark');
    for (const [name, , dark] of THEME_VARIABLES) expect(rootVar(name), name).toBe(dark);
    expect(rootVar('color-scheme')).toBe('dark');
    applyThemeVariables('light');
    expect(rootVar('--bar-bg')).toBe('#ffffff');
    expect(rootVar('--annotator-ai-text')).toBe('#7c5cff');
    expect(rootVar('color-scheme')).toBe('light');
  });
});

describe('resolvedTheme', () => {
  it.each([
    ['system', 'dark', 'dark'],
    ['system', 'light', 'light'],
    ['system', null, 'light'],
    ['light', 'dark', 'light'],
    ['dark', 'light', 'dark'],
    ['Dark', 'dark', 'dark'], // unknown values behave like "system"
    ['Dark', null, 'light'],
  ] as const)('setting %s with web view %s → %s', (setting, os, mode) => {
    uiThemeSetting.value = setting;
    osTheme.value = os;
    expect(resolvedTheme.value).toBe(mode);
  });
});

describe('resolvedTheme with the desktop', () => {
  it.each([
    ['system', 'light', 'dark', 'dark'], // the web view never reports a dark desktop
    ['system', null, 'dark', 'dark'],
    ['system', 'dark', 'light', 'dark'],
    ['system', 'light', 'light', 'light'],
    ['Dark', 'light', 'dark', 'dark'],
    ['light', 'light', 'dark', 'light'],
    ['dark', 'light', 'light', 'dark'],
  ] as const)('setting %s, web view %s, desktop %s → %s', (setting, os, desktop, mode) => {
    uiThemeSetting.value = setting;
    osTheme.value = os;
    desktopTheme.value = desktop;
    expect(resolvedTheme.value).toBe(mode);
  });
});

describe('loadUiTheme', () => {
  it('applies the stored theme', async () => {
    await loadUiTheme(fakeNative({ get_settings: () => ({ ui_theme: 'dark' }) }).call);
    expect(uiThemeSetting.value).toBe('dark');
    expect(rootVar('--bg-base')).toBe('#0A0D12');
  });

  it('treats a missing value as "system"', async () => {
    osTheme.value = 'dark';
    await loadUiTheme(fakeNative({ get_settings: () => ({ ui_theme: '' }) }).call);
    expect(uiThemeSetting.value).toBe('system');
    expect(rootVar('color-scheme')).toBe('dark');
  });

  it("asks the desktop's preference with the settings, and does without it when it cannot be read", async () => {
    osTheme.value = 'light';
    const warn = vi.spyOn(console, 'warn');
    await loadUiTheme(fakeNative({ get_settings: () => ({ ui_theme: 'system' }) }).call);
    expect(desktopTheme.value).toBeNull();
    expect(rootVar('--bar-bg')).toBe('#ffffff');
    expect(warn).not.toHaveBeenCalled();
    warn.mockRestore();
    await loadUiTheme(fakeNative({ get_settings: () => ({ ui_theme: 'system' }), get_system_theme: () => 'dark' }).call);
    expect(desktopTheme.value).toBe('dark');
    expect(rootVar('--bar-bg')).toBe('#161D2B');
  });

  it('falls back to light and remembers "system" when the settings cannot be read', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    uiThemeSetting.value = 'dark';
    osTheme.value = 'dark';
    await loadUiTheme(fakeNative({}).call);
    expect(uiThemeSetting.value).toBe('system');
    expect(rootVar('color-scheme')).toBe('light');
    expect(warn).toHaveBeenCalledWith('[主题] 读取设置失败', expect.any(Error));
    warn.mockRestore();
  });
});

describe('followResolvedTheme', () => {
  it("follows the web view's colour scheme while the setting is system", async () => {
    followResolvedTheme();
    osTheme.value = 'dark';
    await nextTick();
    expect(rootVar('--bar-bg')).toBe('#161D2B');
    osTheme.value = 'light';
    await nextTick();
    expect(rootVar('--bar-bg')).toBe('#ffffff');
    uiThemeSetting.value = 'dark';
    await nextTick();
    expect(rootVar('--bar-bg')).toBe('#161D2B');
  });
});
