// The presentation pane's state and behaviour: the mode switch, the preset it applies, the
// Restore button, and following "demo-changed" from the hot key and the tray. The component
// (DesktopPane.vue) only draws this. Every preset change sends the whole preset as the pane
// holds it; a failed change puts its control back and shows the native error.
import { reactive } from 'vue';

import { errorText, type CommandCall } from '../shared/command';
import type { Translate } from '../shared/i18n/catalog';

export const DEMO_CHANGED = 'demo-changed';

export interface DesktopPreset {
  icons_hidden: boolean;
  theme: string;
  wallpaper: boolean;
  taskbar_autohide: boolean;
  hide_taskbar_badges: boolean;
  new_virtual_desktop: boolean;
}

// The preset's switches this desktop has a setting for; one it lacks shows false, disabled,
// with a hint.
export interface Supports {
  icons_hidden: boolean;
  theme: boolean;
  wallpaper: boolean;
  taskbar_autohide: boolean;
  new_virtual_desktop: boolean;
}

export type Switch = 'iconsHidden' | 'wallpaper' | 'autohide' | 'newVirtualDesktop';

export interface PaneToasts {
  success(text: string): void;
  error(text: string): void;
}

export function createDesktopState() {
  return reactive({
    modeOn: false,
    iconsHidden: false,
    theme: 'light',
    wallpaper: true,
    autohide: false,
    hideBadges: false,
    newVirtualDesktop: true,
    hasBaseline: false,
    busy: false,
    switching: false,
    supports: { icons_hidden: true, theme: true, wallpaper: true, taskbar_autohide: true, new_virtual_desktop: true } as Supports,
  });
}

export type DesktopState = ReturnType<typeof createDesktopState>;

const SUPPORT_OF: Record<Switch, keyof Supports> = {
  iconsHidden: 'icons_hidden',
  wallpaper: 'wallpaper',
  autohide: 'taskbar_autohide',
  newVirtualDesktop: 'new_virtual_desktop',
};

const TRACK_KEY: Record<Switch, string> = {
  iconsHidden: 'desktop_icons_hidden',
  wallpaper: 'desktop_wallpaper',
  autohide: 'desktop_taskbar_autohide',
  newVirtualDesktop: 'desktop_new_virtual_desktop',
};

// The switches that set busy while their change runs; the others may overlap.
const SETS_BUSY: Record<Switch, boolean> = { iconsHidden: true, wallpaper: false, autohide: true, newVirtualDesktop: false };

export function supported(s: DesktopState, which: Switch | 'theme'): boolean {
  return which === 'theme' ? s.supports.theme : s.supports[SUPPORT_OF[which]];
}

// What a switch shows: a switch the desktop lacks reads false.
export function shown(s: DesktopState, which: Switch): boolean {
  return supported(s, which) && s[which];
}

export function presetOf(s: DesktopState): DesktopPreset {
  return {
    icons_hidden: s.iconsHidden,
    theme: s.theme === 'dark' ? 'dark' : 'light',
    wallpaper: s.wallpaper,
    taskbar_autohide: s.autohide,
    hide_taskbar_badges: s.hideBadges,
    new_virtual_desktop: s.newVirtualDesktop,
  };
}

const isBool = (v: unknown): v is boolean => typeof v === 'boolean';
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function takePreset(s: DesktopState, p: unknown, themeAsIs: boolean): void {
  if (!isRecord(p)) return;
  if (isBool(p.icons_hidden)) s.iconsHidden = p.icons_hidden;
  if (isBool(p.wallpaper)) s.wallpaper = p.wallpaper;
  if (isBool(p.taskbar_autohide)) s.autohide = p.taskbar_autohide;
  if (isBool(p.hide_taskbar_badges)) s.hideBadges = p.hide_taskbar_badges;
  if (isBool(p.new_virtual_desktop)) s.newVirtualDesktop = p.new_virtual_desktop;
  if (typeof p.theme === 'string' && (themeAsIs ? p.theme !== '' : true)) {
    s.theme = themeAsIs ? p.theme : p.theme === 'dark' ? 'dark' : 'light';
  }
}

function takeDesktopState(s: DesktopState, answer: unknown): void {
  if (!isRecord(answer)) return;
  if (isBool(answer.has_baseline)) s.hasBaseline = answer.has_baseline;
  if (isRecord(answer.supports)) {
    for (const key of Object.keys(s.supports) as (keyof Supports)[]) {
      const v = answer.supports[key];
      if (isBool(v)) s.supports[key] = v;
    }
  }
}

// The page's first load: the settings record and the `desktop_get_state` answer (null when
// that failed).
export function loadDesktop(s: DesktopState, settings: Record<string, unknown> | null, desktopState: unknown): void {
  takeDesktopState(s, desktopState);
  if (!settings) return;
  s.modeOn = settings.demo_on === true;
  takePreset(s, settings.desktop_preset, true);
}

export interface PaneDeps {
  call: CommandCall;
  t: Translate;
  toast: PaneToasts;
  track(key: string, value: unknown): void;
}

export function desktopPane(s: DesktopState, deps: PaneDeps) {
  const { call, t, toast, track } = deps;
  const fail = (err: unknown) => toast.error(t('settings.msg.setFail', { msg: errorText(err) }));

  async function refreshBaseline(): Promise<void> {
    try {
      takeDesktopState(s, await call('desktop_get_state'));
    } catch {
      // The Restore button keeps what it showed.
    }
  }

  async function sendPreset(): Promise<void> {
    await call('desktop_set_preset', { preset: presetOf(s) as unknown as object });
  }

  async function setSwitch(which: Switch, value: boolean): Promise<void> {
    const before = s[which];
    const busy = SETS_BUSY[which];
    if (busy) s.busy = true;
    s[which] = value;
    try {
      await sendPreset();
      track(TRACK_KEY[which], value ? 'on' : 'off');
    } catch (err) {
      fail(err);
      // The overlapping switches may have moved since: they take the opposite of the request.
      s[which] = busy ? before : !value;
    } finally {
      if (busy) s.busy = false;
    }
  }

  async function setTheme(theme: 'light' | 'dark'): Promise<void> {
    const before = s.theme;
    s.busy = true;
    s.theme = theme;
    try {
      await sendPreset();
      track('desktop_theme', theme);
    } catch (err) {
      fail(err);
      s.theme = before;
    } finally {
      s.busy = false;
    }
  }

  async function setMode(on: boolean): Promise<void> {
    const before = s.modeOn;
    s.switching = true;
    s.modeOn = on;
    try {
      await call('desktop_toggle_demo', { on });
      await refreshBaseline();
      track('desktop_demo', on ? 'on' : 'off');
    } catch (err) {
      fail(err);
      s.modeOn = before;
    } finally {
      s.switching = false;
    }
  }

  async function restore(): Promise<void> {
    s.busy = true;
    try {
      await call('desktop_restore');
      await refreshBaseline();
      toast.success(t('settings.desktop.restored'));
      track('desktop_restore', 'done');
    } catch (err) {
      fail(err);
    } finally {
      s.busy = false;
    }
  }

  function onDemoChanged(payload: unknown): void {
    if (!isRecord(payload)) return;
    if (isBool(payload.on)) s.modeOn = payload.on;
    takePreset(s, payload.preset, false);
    if (payload.on === true) s.hasBaseline = true;
    void refreshBaseline();
  }

  return { setSwitch, setTheme, setMode, restore, onDemoChanged, refreshBaseline };
}
