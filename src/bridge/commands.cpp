// The one table of every command pages can call. Each row: name, mode, the arguments in the
// order the handler reads them, the handler. A feature this build does not have yet answers
// its "NOT_AVAILABLE:" text from `later(...)`; replace that with the real handler when the
// feature lands.
#include "bridge/commands.h"

#include <unordered_map>

#include <spdlog/spdlog.h>

#include "common/not_available.h"
#include "about/about.h"
#include "admin/admin.h"
#include "appearance/commands.h"
#include "bridge/link_commands.h"
#include "bridge/log_commands.h"
#include "admin/launch_mode.h"
#include "bridge/raw_body.h"
#include "capture/commands.h"
#include "clipboard/writer.h"
#include "custom_shot/commands.h"
#include "cutout/catalogue.h"
#include "cutout/download.h"
#include "cutout/remove_background.h"
#include "diagnostics/diagnostics.h"
#include "erase/inpaint.h"
#include "hotkeys/app_actions.h"
#include "hotkeys/commands.h"
#include "i18n/commands.h"
#include "ocr/extract.h"
#include "online_translate/commands.h"
#include "pins/service.h"
#include "platform/pointer.h"
#include "save_config/notify_saved.h"
#include "save_config/save_config.h"
#include "save_config/save_dir.h"
#include "settings/autostart.h"
#include "settings/settings_codec.h"
#include "settings/settings_commands.h"
#include "tasks/await_blocking.h"
#include "settings/translate_settings.h"
#include "tasks/tasks.h"
#include "ui_automation/commands.h"

namespace bridge {
namespace {

using enum Kind;
using enum Mode;
using not_available::Feature;

Reply done(const Status& s) {
  if (s) return Error{*s};
  return Json(nullptr);
}

template <class J>
Reply answer(Result<J> r) {
  if (!r) return Error{r.error()};
  return Json(std::move(*r));
}

Handler later(Feature f) {
  return [f](const Invocation&) -> Reply { return Error{not_available::text(f)}; };
}

Handler flag_setter(Status (*set)(bool), const char* key) {
  return [set, key](const Invocation& in) { return done(set(in.args.flag(key))); };
}
Handler u32_setter(Status (*set)(uint32_t), const char* key) {
  return [set, key](const Invocation& in) { return done(set(in.args.u32(key))); };
}
Handler text_setter(Status (*set)(const std::string&), const char* key) {
  return [set, key](const Invocation& in) { return done(set(in.args.text(key))); };
}

// Record arguments that have a reader in the settings module are checked by that reader,
// so a command refuses exactly what the settings file would refuse.
template <class T>
ArgSpec settings_record(const char* key, const char* name) {
  RecordCheck check = [](const Json& v) -> std::optional<std::string> {
    auto node = settings::json::parse(v.dump());
    if (!node) return node.error();
    T out{};
    return settings::read_value(*node, out);
  };
  return ArgSpec{key, Record, name, std::move(check)};
}

// The body and headers are checked before the feature's work, which then owns the pixels' view.
Reply set_clipboard_image_raw(const Invocation& in) {
  auto pic = read_rgba_body(in.call);
  if (!pic) return Error{pic.error()};
  const size_t received = std::get<RawBytes>(in.call.body).bytes.size();
  return done(clipboard::set_clipboard_image(pic->pixels, pic->width, pic->height, received));
}

// The page ignores a failure; the log keeps why the pointer did not move.
Reply set_cursor_pos(int32_t x, int32_t y) {
  if (auto err = platform::warp_pointer(x, y)) {
    spdlog::warn("[截图] 移动鼠标指针失败: {}", *err);
    return Error{"SetCursorPos 失败"};
  }
  return Json(nullptr);
}

// A raw-body command checks its body before its feature does its work, so a malformed call
// gets its own text even while the feature is missing.
Handler png_body_then(Feature f) {
  return [f](const Invocation& in) -> Reply {
    auto png = read_png_body(in.call);
    if (!png) return Error{png.error()};
    return Error{not_available::text(f)};
  };
}

Result<Json> ocr_answer(std::string png_base64) {
  auto r = ocr::extract_text(std::move(png_base64));
  if (!r) return Error{r.error()};
  return ocr::to_json(*r);
}

Reply set_save_config(const Invocation& in) {
  save_config::SaveConfigChange c;
  c.quality = in.args.opt_i32("quality");
  c.name_template = in.args.opt_text("nameTemplate");
  c.remember_ext = in.args.opt_flag("rememberExt");
  c.quick_dir = in.args.opt_text("quickDir");
  c.quick_notify = in.args.opt_flag("quickNotify");
  c.auto_enabled = in.args.opt_flag("autoEnabled");
  c.auto_dir = in.args.opt_text("autoDir");
  return done(save_config::set_save_config(c));
}

// The notification service is asked on a worker; the page never waits for it.
Reply notify_saved(const Invocation& in) {
  tasks::spawn([ok = in.args.flag("ok"), path = in.args.text("path"), error = in.args.text("error")] {
    save_config::notify_saved(ok, path, error);
  });
  return Json(nullptr);
}

Reply close_pin(const Invocation& in) {
  pins::CloseRequest r;
  r.base_w = in.args.f64("baseW");
  r.base_h = in.args.f64("baseH");
  r.view = {in.args.i32("x"), in.args.i32("y"), in.args.f64("scale"), in.args.i32("rotation"),
            in.args.flag("flipH"), in.args.flag("flipV"), in.args.f64("opacity")};
  return done(pins::close_pin_command(in.args.text("label"), r));
}

// The AI commands' work runs on the blocking pool; a task that does not complete answers its
// command's own prefix with the reason.
template <class Work>
Reply blocking_answer(const char* failed_prefix, Work work) {
  auto r = tasks::await_blocking<Result<std::string>>(std::move(work));
  if (!r) return Error{failed_prefix + r.error()};
  return answer(std::move(*r));
}

Reply ai_remove_bg(const Invocation& in) {
  return blocking_answer("抠图任务异常: ", [text = in.args.text("pngBase64")] { return cutout::remove_background(text); });
}

Reply ai_erase(const Invocation& in) {
  return blocking_answer("擦图任务异常: ", [img = in.args.text("imgBase64"), mask = in.args.text("maskBase64")] {
    return erase::run_inpaint(img, mask);
  });
}

Reply download_cutout_model(const Invocation& in) {
  const std::string id = in.args.text("model");
  const cutout::CatalogueEntry* entry = cutout::find_entry(id);
  if (!entry) return Error{cutout::unknown_model_text(id)};
  return done(cutout::download_and_select(*entry));
}

std::vector<Command> build_table() {
  const std::vector<std::string> kDistributionKinds = {"nsis", "msi", "portable", "store"};
  return {
      // Application shell
      {"open_log_dir", Sync, {}, [](const Invocation&) { return done(open_log_dir()); }},
      {"export_diagnostics", Sync, {}, [](const Invocation&) { return answer(diagnostics::export_diagnostics()); }},
      {"get_log_level", Sync, {}, [](const Invocation&) { return answer(get_log_level()); }},
      {"set_log_level", Sync, {{"level", Text}}, text_setter(set_log_level, "level")},
      {"dbg_log", Sync, {{"msg", Text}, {"level", OptText}}, [](const Invocation& in) { return done(dbg_log(in.args.text("msg"), in.args.opt_text("level"))); }},
      {"get_about", Sync, {}, [](const Invocation&) { return answer(about::get_about()); }},
      {"get_ai_capability", Sync, {}, [](const Invocation&) { return answer(about::get_ai_capability()); }},
      {"get_admin_autostart", Sync, {}, [](const Invocation&) { return answer(admin::get_admin_autostart()); }},
      {"set_admin_autostart", Async, {{"enabled", Flag}}, [](const Invocation& in) { return done(admin::set_admin_autostart(in.args.flag("enabled"))); }},
      {"set_launch_mode", Async, {{"mode", Text}}, [](const Invocation& in) { return done(admin::set_launch_mode(in.args.text("mode"))); }},
      {"restart_as_admin", Async, {}, [](const Invocation&) { return done(admin::restart_as_admin()); }},

      // Command bridge and page foundation
      {"set_language", Sync, {{"lang", Text}}, text_setter(i18n::set_language, "lang")},
      {"get_language", Sync, {}, [](const Invocation&) { return answer(i18n::get_language()); }},
      {"get_system_locale", Sync, {}, [](const Invocation&) { return answer(i18n::get_system_locale()); }},
      {"set_ui_theme", Sync, {{"theme", Text}}, text_setter(appearance::set_ui_theme, "theme")},
      {"get_ui_theme", Sync, {}, [](const Invocation&) { return answer(appearance::get_ui_theme()); }},
      {"set_tray_icon_theme", Sync, {{"theme", Text}}, text_setter(appearance::set_tray_icon_theme, "theme")},
      {"set_ui_font", Sync, {{"family", Text}, {"size", U32}}, [](const Invocation& in) { return done(appearance::set_ui_font(in.args.text("family"), in.args.u32("size"))); }},
      {"open_url", Sync, {{"url", Text}}, [](const Invocation& in) { return answer(open_url(in.args.text("url"))); }},

      // Settings and persistence: auto-start
      {"set_autostart", Sync, {{"enabled", Flag}}, flag_setter(settings::set_autostart, "enabled")},
      {"get_autostart", Sync, {}, [](const Invocation&) { return answer(settings::get_autostart()); }},

      // Settings and persistence: settings window and settings commands
      {"get_settings", Sync, {}, [](const Invocation&) -> Reply { return settings::get_settings(); }},
      {"open_settings_window", Async, {}, [](const Invocation&) { return done(hotkeys::actions::current().show_settings_window()); }},
      {"refresh_settings_title_bar", Async, {}, [](const Invocation&) -> Reply { hotkeys::actions::current().refresh_settings_title_bar(); return Json(nullptr); }},
      {"set_convert_file_path", Sync, {{"enabled", Flag}}, flag_setter(settings::set_convert_file_path, "enabled")},
      {"set_max_restorable_pins", Sync, {{"count", U32}}, u32_setter(settings::set_max_restorable_pins, "count")},
      {"set_shortcut_hints", Sync, {{"enabled", Flag}}, flag_setter(settings::set_shortcut_hints, "enabled")},
      {"set_toolbar_grip", Sync, {{"enabled", Flag}}, flag_setter(settings::set_toolbar_grip, "enabled")},
      {"set_detect_ui_element", Sync, {{"enabled", Flag}}, flag_setter(settings::set_detect_ui_element, "enabled")},
      {"set_esc_confirm_disabled", Sync, {{"disabled", Flag}}, flag_setter(settings::set_esc_confirm_disabled, "disabled")},
      {"set_hide_ai_entry", Sync, {{"hidden", Flag}}, flag_setter(settings::set_hide_ai_entry, "hidden")},
      {"set_pin_copy_transparency", Sync, {{"mode", Text}}, text_setter(settings::set_pin_copy_transparency, "mode")},
      {"set_uia_hover_anim_ms", Sync, {{"ms", U32}}, u32_setter(settings::set_uia_hover_anim_ms, "ms")},
      {"set_capture_sel_corner_radius", Sync, {{"radius", U32}}, u32_setter(settings::set_capture_sel_corner_radius, "radius")},
      {"set_capture_done_mode", Sync, {{"mode", Text}}, text_setter(settings::set_capture_done_mode, "mode")},
      {"set_capture_page_visited", Sync, {{"visited", Flag}}, flag_setter(settings::set_capture_page_visited, "visited")},
      {"set_auto_ocr_after_capture", Sync, {{"enabled", Flag}}, flag_setter(settings::set_auto_ocr_after_capture, "enabled")},
      {"get_save_config", Sync, {}, [](const Invocation&) -> Reply { return Json(save_config::get_save_config()); }},
      {"set_save_config", Sync, {{"quality", OptI32}, {"nameTemplate", OptText}, {"rememberExt", OptFlag}, {"quickDir", OptText}, {"quickNotify", OptFlag}, {"autoEnabled", OptFlag}, {"autoDir", OptText}}, set_save_config},
      {"remember_save_ext", Sync, {{"ext", Text}}, [](const Invocation& in) -> Reply { save_config::remember_save_ext(in.args.text("ext")); return Json(nullptr); }},
      {"reset_save_config", Sync, {}, [](const Invocation&) { return done(save_config::reset_save_config()); }},
      {"notify_saved", Sync, {{"ok", Flag}, {"path", Text}, {"error", Text}}, notify_saved},
      {"open_folder", Sync, {{"dir", Text}}, [](const Invocation& in) { return done(save_config::open_folder(in.args.text("dir"))); }},

      // Screen capture and capture overlay
      {"start_capture", Async, {}, [](const Invocation&) { return done(capture::start_capture_command(false)); }},
      {"start_capture_copy", Async, {}, [](const Invocation&) { return done(capture::start_capture_command(true)); }},
      {"annotator_ready", Sync, {{"prewarmMs", OptF64}},
       [](const Invocation& in) { return done(capture::annotator_ready_command(in.args.opt_f64("prewarmMs"))); }},
      {"show_annotator", Async, {{"captureId", U64}},
       [](const Invocation& in) -> Reply {
         auto t = capture::show_annotator_command(in.args.u64("captureId"));
         if (!t) return Error{t.error()};
         return Json::parse(*t);
       }},
      {"capture_presented", Sync, {{"captureId", U64}, {"timing", Record, "FrontendCaptureTiming", capture::check_timing}},
       [](const Invocation& in) {
         return done(capture::capture_presented_command(in.args.u64("captureId"), in.args.value("timing")));
       }},
      // The page names the capture it hides, so that a late hide never ends a newer capture.
      {"hide_annotator", Async, {{"captureId", OptU64}},
       [](const Invocation& in) { return done(capture::hide_annotator_command(in.args.opt_u64("captureId"))); }},
      {"set_cursor_pos", Sync, {{"x", I32}, {"y", I32}}, [](const Invocation& in) -> Reply { return set_cursor_pos(in.args.i32("x"), in.args.i32("y")); }},
      {"ui_element_from_point", Async, {{"captureId", U64}, {"mouseX", I32}, {"mouseY", I32}, {"originX", I32}, {"originY", I32}},
       [](const Invocation& in) -> Reply {
         return ui_automation::ui_element_from_point(in.args.u64("captureId"), in.args.i32("mouseX"), in.args.i32("mouseY"),
                                                     in.args.i32("originX"), in.args.i32("originY"));
       }},
      {"open_custom_shot", Async, {}, [](const Invocation&) { return done(custom_shot::open_custom_shot()); }},
      {"custom_shot_ready", Async, {}, [](const Invocation&) { return done(custom_shot::custom_shot_ready()); }},
      {"custom_shot_screen_bounds", Sync, {}, [](const Invocation&) { return answer(custom_shot::custom_shot_screen_bounds()); }},
      {"get_custom_shot_prefs", Sync, {}, [](const Invocation&) { return answer(custom_shot::get_custom_shot_prefs()); }},
      {"set_custom_shot_prefs", Sync, {settings_record<settings::CustomShotPrefs>("prefs", "CustomShotPrefs")},
       [](const Invocation& in) { return done(custom_shot::set_custom_shot_prefs(in.args.value("prefs"))); }},
      {"custom_shot_capture", Async, {settings_record<settings::CustomShotPrefs>("prefs", "CustomShotPrefs")},
       [](const Invocation& in) { return done(custom_shot::custom_shot_capture(in.args.value("prefs"))); }},
      {"custom_shot_cancel", Async, {settings_record<settings::CustomShotPrefs>("prefs", "CustomShotPrefs")},
       [](const Invocation& in) { return done(custom_shot::custom_shot_cancel(in.args.value("prefs"))); }},

      // Annotation engine and image editor
      {"open_editor_window", Async, {{"filePath", OptText}}, later(Feature::Editor)},
      {"editor_ready", Async, {}, later(Feature::Editor)},
      {"save_pending_capture", Sync, {}, png_body_then(Feature::Editor)},

      // Pins and clipboard
      {"pin_image", Async, {{"pngBase64", Text}, {"physX", I32}, {"physY", I32}, {"physW", U32}, {"physH", U32}}, [](const Invocation& in) { return done(pins::pin_image_command(in.args.text("pngBase64"), in.args.i32("physX"), in.args.i32("physY"), in.args.u32("physW"), in.args.u32("physH"))); }},
      {"paste_pin", Async, {}, [](const Invocation&) { return done(pins::paste()); }},
      {"restore_last_pin", Async, {}, [](const Invocation&) { return done(pins::restore_last_pin()); }},
      {"get_paste_content", Sync, {{"label", Text}}, [](const Invocation& in) { return answer(pins::get_paste_content(in.args.text("label"))); }},
      {"place_pin", Sync, {{"label", Text}, {"cx", I32}, {"cy", I32}, {"wCss", F64}, {"hCss", F64}}, [](const Invocation& in) { return done(pins::place_pin_command(in.args.text("label"), in.args.i32("cx"), in.args.i32("cy"), in.args.f64("wCss"), in.args.f64("hCss"))); }},
      {"place_pin_at", Sync, {{"label", Text}, {"x", I32}, {"y", I32}, {"wCss", F64}, {"hCss", F64}}, [](const Invocation& in) { return done(pins::place_pin_at_command(in.args.text("label"), in.args.i32("x"), in.args.i32("y"), in.args.f64("wCss"), in.args.f64("hCss"))); }},
      {"close_pin", Sync, {{"label", Text}, {"baseW", F64}, {"baseH", F64}, {"x", I32}, {"y", I32}, {"scale", F64}, {"rotation", I32}, {"flipH", Flag}, {"flipV", Flag}, {"opacity", F64}}, close_pin},
      {"destroy_pin", Sync, {{"label", Text}}, [](const Invocation& in) { return done(pins::destroy_pin_command(in.args.text("label"))); }},
      {"toggle_hide_all_pins", Sync, {}, [](const Invocation&) { return done(pins::toggle_hide_all_pins()); }},
      {"toggle_pin_passthrough", Sync, {}, [](const Invocation&) { return done(pins::toggle_pin_passthrough()); }},
      {"get_color_card_expanded", Sync, {}, [](const Invocation&) -> Reply { return Json(pins::get_color_card_expanded()); }},
      {"set_color_card_expanded", Sync, {{"expanded", Flag}}, [](const Invocation& in) -> Reply { pins::set_color_card_expanded(in.args.flag("expanded")); return Json(nullptr); }},
      {"set_clipboard_text", Sync, {{"text", Text}}, [](const Invocation& in) { return done(clipboard::set_clipboard_text(in.args.text("text"))); }},
      {"set_clipboard_image_raw", Async, {}, set_clipboard_image_raw},

      // Hot keys, tray and presentation mode
      {"set_capture_shortcut", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_capture_shortcut, "shortcut")},
      {"set_capture_copy_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_capture_copy_hotkey, "shortcut")},
      {"set_custom_shot_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_custom_shot_hotkey, "shortcut")},
      {"set_paste_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_paste_hotkey, "shortcut")},
      {"set_hide_all_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_hide_all_hotkey, "shortcut")},
      {"set_passthrough_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_passthrough_hotkey, "shortcut")},
      {"set_demo_hotkey", Sync, {{"shortcut", Text}}, text_setter(hotkeys::set_demo_hotkey, "shortcut")},
      {"get_shortcut_status", Sync, {}, [](const Invocation&) { return answer(hotkeys::get_shortcut_status()); }},
      {"reset_hotkeys", Sync, {}, [](const Invocation&) { return answer(hotkeys::reset_hotkeys()); }},
      {"desktop_get_state", Sync, {}, later(Feature::Presentation)},
      {"desktop_get_demo", Sync, {}, later(Feature::Presentation)},
      {"desktop_set_icons_hidden", Sync, {{"hidden", Flag}}, later(Feature::Presentation)},
      {"desktop_apply_theme", Sync, {{"mode", Text}, {"wallpaper", Flag}}, later(Feature::Presentation)},
      {"desktop_set_taskbar_autohide", Sync, {{"autohide", Flag}}, later(Feature::Presentation)},
      {"desktop_set_hide_badges", Sync, {{"hide", Flag}}, later(Feature::Presentation)},
      {"desktop_set_preset", Sync, {settings_record<settings::DesktopPreset>("preset", "DesktopPreset")}, later(Feature::Presentation)},
      {"desktop_restore", Sync, {}, later(Feature::Presentation)},
      {"desktop_toggle_demo", Sync, {{"on", Flag}}, later(Feature::Presentation)},

      // Text extraction and AI image tools
      {"ocr_extract_text", Async, {{"pngBase64", Text}}, [](const Invocation& in) { return answer(ocr_answer(in.args.text("pngBase64"))); }},
      {"ai_remove_bg", Async, {{"pngBase64", Text}}, ai_remove_bg},
      {"ai_erase", Async, {{"imgBase64", Text}, {"maskBase64", Text}}, ai_erase},
      {"list_cutout_models", Sync, {}, [](const Invocation&) { return Reply(Json(cutout::list_models())); }},
      {"get_cutout_model", Sync, {}, [](const Invocation&) { return Reply(Json(cutout::current_model())); }},
      {"set_cutout_model", Sync, {{"model", Text}}, [](const Invocation& in) { return done(cutout::set_model(in.args.text("model"))); }},
      {"is_cutout_model_ready", Sync, {{"model", Text}}, [](const Invocation& in) { return answer(cutout::is_model_ready_command(in.args.text("model"))); }},
      {"download_cutout_model", Async, {{"model", Text}}, download_cutout_model},
      {"online_translate_image", Async, {{"pngBase64", Text}}, [](const Invocation& in) { return answer(online_translate::online_translate_image(in.args.text("pngBase64"))); }},
      {"test_translate_credential", Async, {{"provider", Text}, {"appKey", Text}, {"appSecret", Text}}, [](const Invocation& in) { return done(online_translate::test_translate_credential(in.args.text("provider"), in.args.text("appKey"), in.args.text("appSecret"))); }},
      {"set_translate_provider", Sync, {{"provider", Text}}, text_setter(settings::set_translate_provider, "provider")},
      {"set_translate_langs", Sync, {{"provider", Text}, {"source", Text}, {"target", Text}}, [](const Invocation& in) { return done(settings::set_translate_langs(in.args.text("provider"), in.args.text("source"), in.args.text("target"))); }},
      {"set_translate_credentials", Sync, {{"provider", Text}, {"appKey", Text}, {"appSecret", Text}}, [](const Invocation& in) { return done(settings::set_translate_credentials(in.args.text("provider"), in.args.text("appKey"), in.args.text("appSecret"))); }},
      {"get_translate_stats", Sync, {}, [](const Invocation&) -> Reply { return Json(settings::get_translate_stats()); }},

      // Screen recording
      {"start_record", Sync, {{"mic", OptFlag}, {"spk", OptFlag}, {"micId", OptText}, {"spkId", OptText}, {"region", OptI32List}, {"quality", OptText}, {"format", OptText}, {"gif", OptFlag}, {"fps", OptU32}}, later(Feature::Recording)},
      {"stop_record", Sync, {{"discard", OptFlag}}, later(Feature::Recording)},
      {"enter_record_overlay", Sync, {{"x", I32}, {"y", I32}, {"w", U32}, {"h", U32}}, later(Feature::Recording)},
      {"leave_record_overlay", Sync, {}, later(Feature::Recording)},
      {"pause_overlay_hit", Sync, {}, later(Feature::Recording)},
      {"open_recording", Sync, {{"path", Text}}, later(Feature::Recording)},
      {"save_recording_as", Sync, {{"src", Text}, {"dest", Text}}, later(Feature::Recording)},
      {"save_recording_default", Sync, {{"src", Text}}, later(Feature::Recording)},
      {"save_recording_copy", Sync, {{"src", Text}, {"dest", Text}}, later(Feature::Recording)},
      {"rename_recording", Sync, {{"src", Text}, {"newStem", Text}}, later(Feature::Recording)},
      {"reveal_in_folder", Sync, {{"path", Text}}, later(Feature::Reveal)},
      {"delete_tmp_recording", Sync, {{"path", Text}}, later(Feature::Recording)},
      {"probe_recording", Sync, {{"path", Text}}, later(Feature::Recording)},
      {"list_audio_devices", Sync, {}, later(Feature::Recording)},

      // Updates and distribution
      {"check_update", Async, {{"includeBeta", OptFlag}}, later(Feature::Updates)},
      {"start_update_download", Sync, {}, later(Feature::Updates)},
      {"resume_update_download", Sync, {}, later(Feature::Updates)},
      {"cancel_update_download", Sync, {}, later(Feature::Updates)},
      {"get_update_state", Sync, {}, later(Feature::Updates)},
      {"apply_update", Sync, {}, later(Feature::Updates)},
      {"set_distribution_kind", Sync, {{"kind", OneOf, {}, {}, kDistributionKinds}}, later(Feature::Updates)},
      {"get_distribution_kind", Sync, {}, later(Feature::Updates)},
      {"open_store_page", Sync, {}, later(Feature::Updates)},
      {"get_eol_notice", Sync, {}, later(Feature::Updates)},
      {"dismiss_eol_notice", Sync, {}, later(Feature::Updates)},
      {"get_update_badge", Sync, {}, later(Feature::Updates)},
      {"mark_update_seen", Sync, {}, later(Feature::Updates)},
      {"get_update_config", Sync, {}, later(Feature::Updates)},
      {"set_update_config", Sync, {{"checkOnStartup", OptFlag}, {"intervalEnabled", OptFlag}, {"intervalHours", OptU32}, {"includeBeta", OptFlag}, {"autoDownload", OptFlag}, {"silentInstall", OptFlag}, {"proxyType", OptText}, {"proxyHost", OptText}, {"proxyPort", OptU16}, {"proxyNeedsAuth", OptFlag}, {"proxyUser", OptText}, {"proxyPass", OptText}}, later(Feature::Updates)},

      // Telemetry, feedback and notices
      {"set_telemetry", Sync, {{"enabled", Flag}}, flag_setter(settings::set_telemetry, "enabled")},
      {"track_event_cmd", Sync, {{"name", Text}, {"props", OptObject}}, later(Feature::UsageStatistics)},
      {"track_save", Sync, {{"destPath", Text}, {"ext", Text}, {"customized", Flag}, {"kind", Text}}, later(Feature::UsageStatistics)},
      {"vps_track_cmd", Sync, {{"name", Text}, {"props", Object}}, later(Feature::UsageStatistics)},
      {"bump_usage", Sync, {{"key", Text}}, later(Feature::UsageStatistics)},
      {"submit_feedback", Sync, {{"score", F64}, {"text", Text}, {"email", Text}, {"source", OptTextList}, {"sourceDetail", OptText}}, later(Feature::Feedback)},
      {"get_feedback_prompt_status", Sync, {}, later(Feature::Feedback)},
      {"set_feedback_opt_out", Sync, {{"optOut", Flag}}, later(Feature::Feedback)},
      {"trigger_feedback_prompt_for_test", Sync, {}, later(Feature::Feedback)},
      // The disclaimer is never asked for.
      {"disclaimer_needed", Sync, {}, [](const Invocation&) -> Reply { return Json(false); }},
      {"accept_disclaimer", Sync, {}, later(Feature::Notices)},
      {"guide_needed", Sync, {}, later(Feature::Guide)},
      {"finish_guide", Sync, {}, later(Feature::Guide)},
      {"open_guide", Async, {}, later(Feature::Guide)},
      {"notify_edit_capture", Async, {{"path", Text}, {"title", Text}, {"body", Text}, {"button", Text}}, later(Feature::Notices)},
      {"open_notification_settings", Sync, {}, later(Feature::Notices)},
  };
}

}  // namespace

const std::vector<Command>& command_table() {
  static const std::vector<Command> table = build_table();
  return table;
}

const Command* find_command(std::string_view name) {
  static const auto index = [] {
    std::unordered_map<std::string_view, const Command*> m;
    for (const auto& c : command_table()) m.emplace(c.name, &c);
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace bridge
