// Written by vx_page_api from the native command table and the shell's page operations;
// do not edit. The build fails while this file differs from what the tool writes:
//   build/<kind>/vx_page_api > pages/shared/generated/commands.ts

// Each command's arguments as the page sends them (camelCase keys).
export interface CommandArgs {
  open_log_dir: Record<string, never>;
  export_diagnostics: Record<string, never>;
  get_log_level: Record<string, never>;
  set_log_level: { level: string };
  dbg_log: { msg: string; level?: string | null };
  get_about: Record<string, never>;
  get_ai_capability: Record<string, never>;
  get_admin_autostart: Record<string, never>;
  set_admin_autostart: { enabled: boolean };
  set_launch_mode: { mode: string };
  restart_as_admin: Record<string, never>;
  set_language: { lang: string };
  get_language: Record<string, never>;
  get_system_locale: Record<string, never>;
  set_ui_theme: { theme: string };
  get_ui_theme: Record<string, never>;
  get_system_theme: Record<string, never>;
  set_tray_icon_theme: { theme: string };
  set_ui_font: { family: string; size: number };
  open_url: { url: string };
  set_autostart: { enabled: boolean };
  get_autostart: Record<string, never>;
  get_settings: Record<string, never>;
  open_settings_window: Record<string, never>;
  refresh_settings_title_bar: Record<string, never>;
  set_convert_file_path: { enabled: boolean };
  set_max_restorable_pins: { count: number };
  set_shortcut_hints: { enabled: boolean };
  set_toolbar_grip: { enabled: boolean };
  set_detect_ui_element: { enabled: boolean };
  set_esc_confirm_disabled: { disabled: boolean };
  set_hide_ai_entry: { hidden: boolean };
  set_pin_copy_transparency: { mode: string };
  set_uia_hover_anim_ms: { ms: number };
  set_capture_sel_corner_radius: { radius: number };
  set_capture_done_mode: { mode: string };
  set_capture_page_visited: { visited: boolean };
  set_auto_ocr_after_capture: { enabled: boolean };
  get_save_config: Record<string, never>;
  set_save_config: { quality?: number | null; nameTemplate?: string | null; rememberExt?: boolean | null; quickDir?: string | null; quickNotify?: boolean | null; autoEnabled?: boolean | null; autoDir?: string | null };
  remember_save_ext: { ext: string };
  reset_save_config: Record<string, never>;
  notify_saved: { ok: boolean; path: string; error: string };
  open_folder: { dir: string };
  start_capture: Record<string, never>;
  start_capture_copy: Record<string, never>;
  annotator_ready: { prewarmMs?: number | null };
  show_annotator: { captureId: number };
  capture_presented: { captureId: number; timing: object };
  hide_annotator: { captureId?: number | null };
  set_cursor_pos: { x: number; y: number };
  ui_element_from_point: { captureId: number; mouseX: number; mouseY: number; originX: number; originY: number };
  open_custom_shot: Record<string, never>;
  custom_shot_ready: Record<string, never>;
  custom_shot_screen_bounds: Record<string, never>;
  get_custom_shot_prefs: Record<string, never>;
  set_custom_shot_prefs: { prefs: object };
  custom_shot_capture: { prefs: object };
  custom_shot_cancel: { prefs: object };
  open_editor_window: { filePath?: string | null };
  editor_ready: Record<string, never>;
  save_pending_capture: Record<string, never>;
  encode_webp: Record<string, never>;
  pin_image: { pngBase64: string; physX: number; physY: number; physW: number; physH: number };
  paste_pin: Record<string, never>;
  restore_last_pin: Record<string, never>;
  get_paste_content: { label: string };
  place_pin: { label: string; cx: number; cy: number; wCss: number; hCss: number };
  place_pin_at: { label: string; x: number; y: number; wCss: number; hCss: number };
  close_pin: { label: string; baseW: number; baseH: number; x: number; y: number; scale: number; rotation: number; flipH: boolean; flipV: boolean; opacity: number };
  destroy_pin: { label: string };
  toggle_hide_all_pins: Record<string, never>;
  toggle_pin_passthrough: Record<string, never>;
  get_color_card_expanded: Record<string, never>;
  set_color_card_expanded: { expanded: boolean };
  set_clipboard_text: { text: string };
  set_clipboard_image_raw: Record<string, never>;
  set_capture_shortcut: { shortcut: string };
  set_capture_copy_hotkey: { shortcut: string };
  set_custom_shot_hotkey: { shortcut: string };
  set_paste_hotkey: { shortcut: string };
  set_hide_all_hotkey: { shortcut: string };
  set_passthrough_hotkey: { shortcut: string };
  set_demo_hotkey: { shortcut: string };
  get_shortcut_status: Record<string, never>;
  reset_hotkeys: Record<string, never>;
  desktop_get_state: Record<string, never>;
  desktop_get_demo: Record<string, never>;
  desktop_set_icons_hidden: { hidden: boolean };
  desktop_apply_theme: { mode: string; wallpaper: boolean };
  desktop_set_taskbar_autohide: { autohide: boolean };
  desktop_set_hide_badges: { hide: boolean };
  desktop_set_preset: { preset: object };
  desktop_restore: Record<string, never>;
  desktop_toggle_demo: { on: boolean };
  ocr_extract_text: { pngBase64: string };
  ai_remove_bg: { pngBase64: string };
  ai_erase: { imgBase64: string; maskBase64: string };
  list_cutout_models: Record<string, never>;
  get_cutout_model: Record<string, never>;
  set_cutout_model: { model: string };
  is_cutout_model_ready: { model: string };
  download_cutout_model: { model: string };
  online_translate_image: { pngBase64: string };
  test_translate_credential: { provider: string; appKey: string; appSecret: string };
  set_translate_provider: { provider: string };
  set_translate_langs: { provider: string; source: string; target: string };
  set_translate_credentials: { provider: string; appKey: string; appSecret: string };
  get_translate_stats: Record<string, never>;
  start_record: { mic?: boolean | null; spk?: boolean | null; micId?: string | null; spkId?: string | null; region?: number[] | null; quality?: string | null; format?: string | null; gif?: boolean | null; fps?: number | null };
  stop_record: { discard?: boolean | null };
  set_record_paused: { paused: boolean };
  set_record_audio: { mic?: boolean | null; spk?: boolean | null };
  enter_record_overlay: { x: number; y: number; w: number; h: number; frame?: number[] | null; shown?: number[] | null };
  leave_record_overlay: Record<string, never>;
  pause_overlay_hit: Record<string, never>;
  open_recording: { path: string };
  save_recording_as: { src: string; dest: string };
  save_recording_default: { src: string };
  save_recording_copy: { src: string; dest: string };
  rename_recording: { src: string; newStem: string };
  reveal_in_folder: { path: string };
  delete_tmp_recording: { path: string };
  probe_recording: { path: string };
  list_audio_devices: Record<string, never>;
  check_update: { includeBeta?: boolean | null };
  start_update_download: Record<string, never>;
  resume_update_download: Record<string, never>;
  cancel_update_download: Record<string, never>;
  get_update_state: Record<string, never>;
  apply_update: Record<string, never>;
  set_distribution_kind: { kind: 'deb' | 'tarball' | 'portable' };
  get_distribution_kind: Record<string, never>;
  open_store_page: Record<string, never>;
  get_eol_notice: Record<string, never>;
  dismiss_eol_notice: Record<string, never>;
  get_update_badge: Record<string, never>;
  mark_update_seen: Record<string, never>;
  get_update_config: Record<string, never>;
  set_update_config: { checkOnStartup?: boolean | null; intervalEnabled?: boolean | null; intervalHours?: number | null; includeBeta?: boolean | null; autoDownload?: boolean | null; silentInstall?: boolean | null; proxyType?: string | null; proxyHost?: string | null; proxyPort?: number | null; proxyNeedsAuth?: boolean | null; proxyUser?: string | null; proxyPass?: string | null };
  set_telemetry: { enabled: boolean };
  track_event_cmd: { name: string; props?: object | null };
  track_save: { destPath: string; ext: string; customized: boolean; kind: string };
  vps_track_cmd: { name: string; props: object };
  bump_usage: { key: string };
  submit_feedback: { score: number; text: string; email: string; source?: string[] | null; sourceDetail?: string | null };
  get_feedback_prompt_status: Record<string, never>;
  set_feedback_opt_out: { optOut: boolean };
  trigger_feedback_prompt_for_test: Record<string, never>;
  disclaimer_needed: Record<string, never>;
  accept_disclaimer: Record<string, never>;
  guide_needed: Record<string, never>;
  finish_guide: Record<string, never>;
  open_guide: Record<string, never>;
  notify_edit_capture: { path: string; title: string; body: string; button: string };
  open_notification_settings: Record<string, never>;
}

export type CommandName = keyof CommandArgs;

export const commandNames: readonly CommandName[] = [
  'open_log_dir',
  'export_diagnostics',
  'get_log_level',
  'set_log_level',
  'dbg_log',
  'get_about',
  'get_ai_capability',
  'get_admin_autostart',
  'set_admin_autostart',
  'set_launch_mode',
  'restart_as_admin',
  'set_language',
  'get_language',
  'get_system_locale',
  'set_ui_theme',
  'get_ui_theme',
  'get_system_theme',
  'set_tray_icon_theme',
  'set_ui_font',
  'open_url',
  'set_autostart',
  'get_autostart',
  'get_settings',
  'open_settings_window',
  'refresh_settings_title_bar',
  'set_convert_file_path',
  'set_max_restorable_pins',
  'set_shortcut_hints',
  'set_toolbar_grip',
  'set_detect_ui_element',
  'set_esc_confirm_disabled',
  'set_hide_ai_entry',
  'set_pin_copy_transparency',
  'set_uia_hover_anim_ms',
  'set_capture_sel_corner_radius',
  'set_capture_done_mode',
  'set_capture_page_visited',
  'set_auto_ocr_after_capture',
  'get_save_config',
  'set_save_config',
  'remember_save_ext',
  'reset_save_config',
  'notify_saved',
  'open_folder',
  'start_capture',
  'start_capture_copy',
  'annotator_ready',
  'show_annotator',
  'capture_presented',
  'hide_annotator',
  'set_cursor_pos',
  'ui_element_from_point',
  'open_custom_shot',
  'custom_shot_ready',
  'custom_shot_screen_bounds',
  'get_custom_shot_prefs',
  'set_custom_shot_prefs',
  'custom_shot_capture',
  'custom_shot_cancel',
  'open_editor_window',
  'editor_ready',
  'save_pending_capture',
  'encode_webp',
  'pin_image',
  'paste_pin',
  'restore_last_pin',
  'get_paste_content',
  'place_pin',
  'place_pin_at',
  'close_pin',
  'destroy_pin',
  'toggle_hide_all_pins',
  'toggle_pin_passthrough',
  'get_color_card_expanded',
  'set_color_card_expanded',
  'set_clipboard_text',
  'set_clipboard_image_raw',
  'set_capture_shortcut',
  'set_capture_copy_hotkey',
  'set_custom_shot_hotkey',
  'set_paste_hotkey',
  'set_hide_all_hotkey',
  'set_passthrough_hotkey',
  'set_demo_hotkey',
  'get_shortcut_status',
  'reset_hotkeys',
  'desktop_get_state',
  'desktop_get_demo',
  'desktop_set_icons_hidden',
  'desktop_apply_theme',
  'desktop_set_taskbar_autohide',
  'desktop_set_hide_badges',
  'desktop_set_preset',
  'desktop_restore',
  'desktop_toggle_demo',
  'ocr_extract_text',
  'ai_remove_bg',
  'ai_erase',
  'list_cutout_models',
  'get_cutout_model',
  'set_cutout_model',
  'is_cutout_model_ready',
  'download_cutout_model',
  'online_translate_image',
  'test_translate_credential',
  'set_translate_provider',
  'set_translate_langs',
  'set_translate_credentials',
  'get_translate_stats',
  'start_record',
  'stop_record',
  'set_record_paused',
  'set_record_audio',
  'enter_record_overlay',
  'leave_record_overlay',
  'pause_overlay_hit',
  'open_recording',
  'save_recording_as',
  'save_recording_default',
  'save_recording_copy',
  'rename_recording',
  'reveal_in_folder',
  'delete_tmp_recording',
  'probe_recording',
  'list_audio_devices',
  'check_update',
  'start_update_download',
  'resume_update_download',
  'cancel_update_download',
  'get_update_state',
  'apply_update',
  'set_distribution_kind',
  'get_distribution_kind',
  'open_store_page',
  'get_eol_notice',
  'dismiss_eol_notice',
  'get_update_badge',
  'mark_update_seen',
  'get_update_config',
  'set_update_config',
  'set_telemetry',
  'track_event_cmd',
  'track_save',
  'vps_track_cmd',
  'bump_usage',
  'submit_feedback',
  'get_feedback_prompt_status',
  'set_feedback_opt_out',
  'trigger_feedback_prompt_for_test',
  'disclaimer_needed',
  'accept_disclaimer',
  'guide_needed',
  'finish_guide',
  'open_guide',
  'notify_edit_capture',
  'open_notification_settings',
];

export const pageOpNames = [
  'dialog.confirm',
  'dialog.message',
  'dialog.open',
  'dialog.save',
  'event.emit',
  'event.emit_to',
  'fs.exists',
  'fs.readFile',
  'fs.readTextFile',
  'fs.writeFile',
  'fs.writeNewFile',
  'fs.writeTextFile',
  'window.close',
  'window.hide',
  'window.isVisible',
  'window.label',
  'window.monitors',
  'window.outerPosition',
  'window.scaleFactor',
  'window.setFocus',
  'window.setIgnoreCursorEvents',
  'window.setPosition',
  'window.setSize',
  'window.setTitle',
  'window.show',
  'window.startDragging',
  'window.unminimize',
] as const;

export type PageOpName = (typeof pageOpNames)[number];

export const rawPageOpNames = [
  'fs.writeFile',
  'fs.writeNewFile',
] as const;

export type RawPageOpName = (typeof rawPageOpNames)[number];

// How an answer for a feature this build does not have yet begins.
export const NOT_AVAILABLE_PREFIX = 'NOT_AVAILABLE:';
