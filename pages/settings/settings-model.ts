// The settings page's state and rules, apart from drawing: the panes, the first load and how
// each control is filled from its answers, and the small value rules of the controls.
import { reactive } from 'vue';

import { errorText, isNotAvailable, type CommandCall } from '../shared/command';
import { DEFAULT_UI_FONT_FAMILY, DEFAULT_UI_FONT_SIZE, UI_FONT_SIZES } from '../shared/theme/font';
import { DEFAULT_FILE_NAME_TEMPLATE } from '../shared/store/file-name';
import type { UiIconName } from '../shared/ui-icons';
import { FALLBACK_CUTOUT_MODEL, modelsFrom, newCutoutChooser } from './cutout-models';
import { createDesktopState, loadDesktop } from './desktop-pane';
import { fillTranslation, initialTranslation, statsTotal } from './translate-pane';

export type PaneKey =
  | 'general' | 'capture' | 'paste' | 'ai' | 'output' | 'hotkey' | 'desktop' | 'update' | 'privacy' | 'about';

export interface Pane {
  key: PaneKey;
  label: string;
  icon: UiIconName;
}

export const PANES: readonly Pane[] = [
  { key: 'general', label: 'settings.nav.general', icon: 'settings' },
  { key: 'capture', label: 'settings.nav.capture', icon: 'capture' },
  { key: 'paste', label: 'settings.nav.paste', icon: 'pin' },
  { key: 'ai', label: 'settings.nav.ai', icon: 'spark' },
  { key: 'output', label: 'settings.nav.output', icon: 'save' },
  { key: 'hotkey', label: 'settings.nav.hotkey', icon: 'keyboard' },
  { key: 'desktop', label: 'settings.nav.desktop', icon: 'monitor' },
  { key: 'update', label: 'settings.nav.update', icon: 'refresh' },
  { key: 'privacy', label: 'settings.nav.privacy', icon: 'shield' },
  { key: 'about', label: 'settings.nav.about', icon: 'info' },
];

export const LANGUAGE_CHOICES = [
  ['system', 'settings.general.langSystem'],
  ['en', 'settings.general.langEn'],
  ['zh-CN', 'settings.general.langZh'],
  ['zh-TW', 'settings.general.langZhTw'],
  ['ja', 'settings.general.langJa'],
  ['pt-BR', 'settings.general.langPtBr'],
  ['es', 'settings.general.langEs'],
  ['de', 'settings.general.langDe'],
  ['fr', 'settings.general.langFr'],
  ['it', 'settings.general.langIt'],
  ['ko', 'settings.general.langKo'],
  ['ru', 'settings.general.langRu'],
  ['ar', 'settings.general.langAr'],
  ['nl', 'settings.general.langNl'],
  ['pl', 'settings.general.langPl'],
  ['sv', 'settings.general.langSv'],
] as const;

export const LOG_LEVELS = ['off', 'minimal', 'standard', 'verbose'] as const;

export interface SaveConfigAnswer {
  quality?: number;
  name_template?: string;
  remember_ext?: boolean;
  quick_dir?: string;
  quick_notify?: boolean;
  auto_enabled?: boolean;
  auto_dir?: string;
}

export interface About {
  name: string;
  version: string;
  channel: string;
  build_time: string;
}

// Features of later parts: their controls show disabled with the "not available" hint.
export interface Missing {
  cutout: boolean;
  translate: boolean;
  presentation: boolean;
  updates: boolean;
  feedback: boolean;
}

export function createSettingsState() {
  return reactive({
    loading: true,
    // general
    fontFamily: DEFAULT_UI_FONT_FAMILY,
    fontSize: DEFAULT_UI_FONT_SIZE,
    language: 'system',
    uiTheme: 'system',
    trayIcon: 'default' as 'default' | 'auto' | 'custom',
    trayColor: '08',
    // The taskbar looks light unless the desktop state says it is dark.
    trayLight: true,
    autostart: false,
    adminAutostart: false,
    launchBusy: false,
    // capture
    captureDoneMode: 'annotate' as 'annotate' | 'notify',
    shortcutHints: true,
    toolbarGrip: true,
    hoverAnim: true,
    cornerRadius: 0,
    captureNavDot: false,
    captureInPaneDot: false,
    // paste
    convertFilePath: true,
    maxRestorable: 1,
    copyTransparency: 'preserve' as 'preserve' | 'white',
    // ai
    hideAiEntry: false,
    aiSupported: true,
    autoOcr: false,
    cutout: newCutoutChooser(),
    // presentation
    desktop: createDesktopState(),
    translation: initialTranslation(),
    // output
    quality: -1,
    nameTemplate: DEFAULT_FILE_NAME_TEMPLATE,
    templateChangedAt: new Date(),
    rememberExt: true,
    quickNotify: true,
    quickDir: '',
    autoEnabled: false,
    autoDir: '',
    // privacy
    telemetry: true,
    feedbackInvite: true,
    logLevel: 'standard' as string,
    // about and update
    about: null as About | null,
    updateBadge: '',
    missing: { cutout: false, translate: false, presentation: false, updates: false, feedback: false } as Missing,
  });
}

export type SettingsState = ReturnType<typeof createSettingsState>;

// ---- value rules ---------------------------------------------------------------------

export function clampInt(value: unknown, lo: number, hi: number): number | null {
  const n = typeof value === 'number' ? value : Number(value);
  if (typeof value === 'string' && value.trim() === '') return null;
  if (!Number.isFinite(n)) return null;
  return Math.min(hi, Math.max(lo, Math.round(n)));
}

// Empty → -1; otherwise the nearest whole number within -1..100.
export function qualityFrom(value: unknown): number {
  if (value === null || value === undefined || value === '') return -1;
  return clampInt(value, -1, 100) ?? -1;
}

// Empty → 0; otherwise the nearest whole number within 0..20.
export function restorableFrom(value: unknown): number {
  if (value === null || value === undefined || value === '') return 0;
  return clampInt(value, 0, 20) ?? 0;
}

// A typed radius: the nearest whole number within 0..50, or null for a value that is no number.
export function cornerRadiusFrom(value: unknown): number | null {
  return clampInt(value, 0, 50);
}

// One step of the size list; a size that is not listed steps to the nearest listed size
// (the smaller of two equally near).
export function stepFontSize(current: number, dir: -1 | 1): number {
  const i = UI_FONT_SIZES.indexOf(current);
  if (i < 0) {
    let best = UI_FONT_SIZES[0];
    for (const s of UI_FONT_SIZES) if (Math.abs(s - current) < Math.abs(best - current)) best = s;
    return best;
  }
  return UI_FONT_SIZES[Math.min(UI_FONT_SIZES.length - 1, Math.max(0, i + dir))];
}

// Folder and name for display: "\" becomes "/", trailing "/" go, then "/" and the name.
export function joinFolder(folder: string, name: string): string {
  const dir = folder.replace(/\\/g, '/').replace(/\/+$/, '');
  return dir ? `${dir}/${name}` : name;
}

// ---- the first load -------------------------------------------------------------------

async function settle<T>(p: Promise<T>): Promise<{ ok: true; value: T } | { ok: false; err: unknown }> {
  try {
    return { ok: true, value: await p };
  } catch (err) {
    return { ok: false, err };
  }
}

export function fillSaveConfig(state: SettingsState, c: SaveConfigAnswer | null): void {
  state.quality = typeof c?.quality === 'number' ? c.quality : -1;
  state.nameTemplate = c?.name_template || DEFAULT_FILE_NAME_TEMPLATE;
  state.rememberExt = c?.remember_ext !== false;
  state.quickNotify = c?.quick_notify !== false;
  state.quickDir = c?.quick_dir ?? '';
  state.autoDir = c?.auto_dir ?? '';
  state.autoEnabled = c?.auto_enabled === true;
  state.templateChangedAt = new Date();
}

export function fillFromSettings(state: SettingsState, s: Record<string, unknown>): void {
  state.fontFamily = (s.ui_font_family as string) || DEFAULT_UI_FONT_FAMILY;
  state.fontSize = typeof s.ui_font_size === 'number' && s.ui_font_size > 0 ? s.ui_font_size : DEFAULT_UI_FONT_SIZE;
  state.language = (s.language as string) || 'system';
  state.uiTheme = (s.ui_theme as string) || 'system';
  const tray = (s.tray_icon_theme as string) || 'default';
  if (tray === 'auto' || tray === 'default') state.trayIcon = tray;
  else {
    state.trayIcon = 'custom';
    state.trayColor = tray;
  }
  state.adminAutostart = s.admin_autostart === true;
  state.captureDoneMode = s.capture_done_mode === 'annotate' ? 'annotate' : 'notify';
  state.shortcutHints = s.show_shortcut_hints !== false;
  state.toolbarGrip = s.show_toolbar_grip !== false;
  state.hoverAnim = (typeof s.uia_hover_anim_ms === 'number' ? s.uia_hover_anim_ms : 20) !== 0;
  state.cornerRadius = cornerRadiusFrom(s.capture_sel_corner_radius) ?? 0;
  state.captureNavDot = state.captureInPaneDot = s.capture_page_visited !== true;
  state.convertFilePath = s.convert_file_path_to_image !== false;
  state.maxRestorable = typeof s.max_restorable_closed_pins === 'number' ? s.max_restorable_closed_pins : 1;
  state.copyTransparency = s.pin_copy_transparency === 'white' ? 'white' : 'preserve';
  state.hideAiEntry = s.hide_ai_entry === true;
  fillTranslation(state.translation, s);
  state.autoOcr = s.auto_ocr_after_capture === true;
  state.telemetry = s.telemetry_enabled !== false;
}

// Calls the first-load commands side by side and fills the state. Answers the error text of
// `get_settings` or `get_about` when either failed (the controls then keep what they hold),
// else null.
export async function firstLoad(state: SettingsState, call: CommandCall): Promise<string | null> {
  state.loading = true;
  const [settings, autostart, about, models, stats, saveConfig, desktop, logLevel, updates, feedback, cutoutModel] = await Promise.all([
    settle(call<Record<string, unknown>>('get_settings')),
    settle(call<boolean>('get_autostart')),
    settle(call<About>('get_about')),
    settle(call('list_cutout_models')),
    settle(call('get_translate_stats')),
    settle(call<SaveConfigAnswer>('get_save_config')),
    settle(call('desktop_get_state')),
    settle(call<string>('get_log_level')),
    settle(call('get_update_state')),
    settle(call('get_feedback_prompt_status')),
    settle(call<string>('get_cutout_model')),
  ]);
  let failure: string | null = null;
  if (settings.ok && settings.value) {
    fillFromSettings(state, settings.value);
    state.autostart = autostart.ok ? autostart.value === true : settings.value.autostart === true;
  } else if (!settings.ok) failure = errorText(settings.err);
  state.translation.total = stats.ok ? statsTotal(stats.value) : null;
  if (about.ok) state.about = about.value;
  else failure ??= errorText(about.err);
  fillSaveConfig(state, saveConfig.ok ? saveConfig.value : null);
  if (desktop.ok) state.trayLight = (desktop.value as { theme?: unknown } | null)?.theme !== 'dark';
  loadDesktop(state.desktop, settings.ok ? settings.value : null, desktop.ok ? desktop.value : null);
  state.cutout.models = models.ok ? modelsFrom(models.value) : [];
  state.cutout.current = cutoutModel.ok && typeof cutoutModel.value === 'string' && cutoutModel.value
    ? cutoutModel.value : FALLBACK_CUTOUT_MODEL;
  state.logLevel = logLevel.ok && typeof logLevel.value === 'string' ? logLevel.value : 'standard';
  state.missing = {
    cutout: !models.ok && isNotAvailable(models.err),
    translate: !stats.ok && isNotAvailable(stats.err),
    presentation: !desktop.ok && isNotAvailable(desktop.err),
    updates: !updates.ok && isNotAvailable(updates.err),
    feedback: !feedback.ok && isNotAvailable(feedback.err),
  };
  if (feedback.ok) state.feedbackInvite = (feedback.value as { opt_out?: unknown } | null)?.opt_out !== true;
  state.loading = false;
  return failure;
}
