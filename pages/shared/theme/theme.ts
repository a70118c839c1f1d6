// The page theme: the stored preference, the web view's colour-scheme preference and the
// desktop's, and the light or dark variables that follow from them.
import { computed, ref, watch } from 'vue';

import { nativeCall, type CommandCall } from '../command';
import { THEME_VARIABLES, type ThemeMode } from './variables';

export const uiThemeSetting = ref<string>('system');

function mediaMatches(query: string): MediaQueryList | null {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(query) : null;
}

function watchColorScheme(): ThemeMode | null {
  const dark = mediaMatches('(prefers-color-scheme: dark)');
  const light = mediaMatches('(prefers-color-scheme: light)');
  for (const [query, mode] of [[dark, 'dark'], [light, 'light']] as const) {
    query?.addEventListener?.('change', (e) => {
      if (e.matches) osTheme.value = mode;
    });
  }
  if (dark?.matches) return 'dark';
  if (light?.matches) return 'light';
  return null;
}

export const osTheme = ref<ThemeMode | null>(null);
osTheme.value = watchColorScheme();

// What the desktop prefers, as the native side reads it: WebKitGTK's prefers-color-scheme
// stays light on a dark GNOME or GTK desktop.
export const desktopTheme = ref<ThemeMode | null>(null);

// Any stored value but "light" and "dark" follows the web view or the desktop, whichever says
// dark; no preference anywhere means light.
export const resolvedTheme = computed<ThemeMode>(() => {
  if (uiThemeSetting.value === 'light') return 'light';
  if (uiThemeSetting.value === 'dark' || osTheme.value === 'dark' || desktopTheme.value === 'dark') return 'dark';
  return 'light';
});

function setDesktopTheme(mode: unknown): void {
  desktopTheme.value = mode === 'dark' || mode === 'light' ? mode : null;
}

// A desktop that cannot be asked leaves the web view alone to decide.
async function loadDesktopTheme(call: CommandCall): Promise<void> {
  try {
    setDesktopTheme(await call<unknown>('get_system_theme'));
  } catch {
    /* ignored */
  }
}

// The native side's news of a turn of the desktop's preference: every open page takes it at
// once, whether or not it follows the resolved theme.
export function applyDesktopTheme(mode: unknown): void {
  setDesktopTheme(mode);
  applyThemeVariables(resolvedTheme.value);
}

export function applyThemeVariables(mode: string): void {
  if (typeof document === 'undefined') return;
  const style = document.documentElement.style;
  const dark = mode === 'dark';
  for (const [name, light, darkValue] of THEME_VARIABLES) style.setProperty(name, dark ? darkValue : light);
  style.setProperty('color-scheme', mode);
}

// Never fails: without the settings the page is light and remembers "system".
export async function loadUiTheme(call: CommandCall = nativeCall): Promise<void> {
  const desktop = loadDesktopTheme(call);
  try {
    const settings = await call<{ ui_theme?: unknown } | null>('get_settings');
    const stored = settings?.ui_theme;
    uiThemeSetting.value = typeof stored === 'string' && stored !== '' ? stored : 'system';
    await desktop;
    applyThemeVariables(resolvedTheme.value);
  } catch (err) {
    console.warn('[主题] 读取设置失败', err);
    uiThemeSetting.value = 'system';
    applyThemeVariables('light');
  }
}

let following = false;

// From now on the variables track the resolved theme, including the web view's own
// colour-scheme changes while "system" is chosen.
export function followResolvedTheme(): void {
  if (following) return;
  following = true;
  watch(resolvedTheme, (mode) => applyThemeVariables(mode), { immediate: true });
}
