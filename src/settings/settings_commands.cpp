/*
 * Serves the pages' settings commands: one call returns the whole record with its credentials
 * masked, and the setters each bring their argument into the accepted range or set of words and
 * pass it to store. From there update_settings reloads, changes and saves the record, and only a
 * good save leads to the log line and the event for the pages.
 */
#include "settings/settings_commands.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "events/events.h"
#include "platform/locale.h"
#include "settings/secrets.h"
#include "settings/settings_codec.h"
#include "settings/settings_file.h"
#include "telemetry_vps/config.h"

namespace settings {
namespace {

// Stores one field through a load-change-save unit; on success writes the info line (if
// any) and tells the pages when the field is a capture preference.
template <class T>
Status store(T Settings::*field, T value, const char* info_line, bool prefs_event) {
  // The change is applied to a freshly loaded record, so other fields keep what the file holds
  // now.
  auto err = update_settings([&](Settings& s) { s.*field = value; });
  // Leaves before the log line and the event, so pages never hear of a value that was not saved.
  if (err) return err;
  if (info_line) {
    if constexpr (std::is_same_v<T, bool>) {
      spdlog::info(fmt::runtime(info_line), value ? "true" : "false");
    } else {
      spdlog::info(fmt::runtime(info_line), value);
    }
  }
  if (prefs_event) emit_annotator_prefs_changed();
  return kOk;
}

}  // namespace

nlohmann::ordered_json get_settings() {
  Settings s = load_settings();
  for (auto field : kCredentialFields) {
    std::string& v = s.*field;
    // An empty credential stays empty, which lets a page tell "not set" from "set" without seeing
    // the value.
    if (!v.empty()) v = std::string(kSecretMask);
  }
  auto tree = settings_to_ordered(s);
  if (!tree) {
    // Only a non-finite delay can fail, and nothing stores one; answer it as null.
    s.custom_shot.delay_sec = 0.0;
    tree = settings_to_ordered(s);
    (*tree)["custom_shot"]["delay_sec"] = nullptr;
  }
  return std::move(*tree);
}

Status set_convert_file_path(bool enabled) {
  return store(&Settings::convert_file_path_to_image, enabled, nullptr, false);
}
Status set_max_restorable_pins(uint32_t count) {
  // Larger counts are lowered, not refused: 25 is stored as 20.
  return store(&Settings::max_restorable_closed_pins, std::min<uint32_t>(count, 20), nullptr, false);
}
Status set_shortcut_hints(bool enabled) { return store(&Settings::show_shortcut_hints, enabled, nullptr, true); }
Status set_toolbar_grip(bool enabled) { return store(&Settings::show_toolbar_grip, enabled, nullptr, true); }
Status set_detect_ui_element(bool enabled) { return store(&Settings::detect_ui_element, enabled, nullptr, true); }
Status set_esc_confirm_disabled(bool disabled) {
  return store(&Settings::esc_confirm_disabled, disabled, nullptr, true);
}
Status set_hide_ai_entry(bool hidden) {
  return store(&Settings::hide_ai_entry, hidden, "[设置] 隐藏 AI 入口 = {}", true);
}
Status set_pin_copy_transparency(const std::string& mode) {
  // Any word other than "white" is stored as "preserve" and raises no error.
  return store(&Settings::pin_copy_transparency, std::string(mode == "white" ? "white" : "preserve"), nullptr, false);
}
Status set_uia_hover_anim_ms(uint32_t ms) {
  // Works as an on/off switch: 0 stays 0, and any other number, such as 150, is stored as 20.
  return store(&Settings::uia_hover_anim_ms, ms == 0 ? 0u : 20u, nullptr, true);
}
Status set_capture_sel_corner_radius(uint32_t radius) {
  return store(&Settings::capture_sel_corner_radius, std::min<uint32_t>(radius, 50), nullptr, true);
}
Status set_capture_done_mode(const std::string& mode) {
  // Only warns; the call goes on, stores "notify" and can still succeed.
  if (mode != "annotate" && mode != "notify") {
    spdlog::warn("[设置] 截图完成模式入参非法已归一：{} → notify", mode);
  }
  return store(&Settings::capture_done_mode, std::string(mode == "annotate" ? "annotate" : "notify"),
               "[设置] 截图完成模式 = {}", true);
}
Status set_capture_page_visited(bool visited) {
  return store(&Settings::capture_page_visited, visited, "[设置] 截图页访问标记 = {}", false);
}
Status set_auto_ocr_after_capture(bool enabled) {
  return store(&Settings::auto_ocr_after_capture, enabled, "[设置] 截图后自动 OCR = {}", true);
}

Status set_telemetry(bool enabled) {
  // A Status holds the error text, so an empty one means saved. Consent changes only then, which
  // keeps the senders in step with the file.
  Status saved = store(&Settings::telemetry_enabled, enabled, "[设置] 使用统计 = {}", false);
  // The senders follow the switch at once, not at the next start.
  if (!saved) telemetry_vps::set_consent(enabled);
  return saved;
}

void emit_annotator_prefs_changed() { events::emit_all("annotator-prefs-changed", nullptr); }

std::string system_locale() { return platform::user_locale_name(); }

}  // namespace settings
