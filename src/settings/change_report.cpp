/*
 * Compares two settings records as JSON trees and queues an entry for each reportable top-level
 * key whose value differs. A nested record counts as one value, so a change anywhere inside it is
 * one change. Entries land in a map shared with the telemetry code and reached through its lock;
 * they are keyed by setting, so a newer change to a key replaces one still waiting there.
 */
#include "settings/change_report.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "settings/settings_codec.h"
#include "telemetry_vps/ingest_state.h"

namespace settings {
namespace {

// Matching is by exact key, so a setting renamed in the record must be renamed here too, or its
// changes start to be reported.
constexpr std::array<std::string_view, 37> kNeverReported = {
    "update_proxy_user",         "update_proxy_pass",
    "youdao_app_key",            "youdao_app_secret",
    "baidu_app_id",              "baidu_app_secret",
    "online_translate_count",    "youdao_count",
    "baidu_v2_count",            "baidu_v1_count",
    "update_last_check",         "update_found_version",
    "update_seen_version",       "update_startup_check_done",
    "update_snooze_until",       "update_snooze_count",
    "update_prompted_version",   "update_eol_dismissed_version",
    "update_eol_below_version",  "update_config_reset_applied",
    "detect_ui_element_reset_applied", "settings_window_geometry",
    "demo_vdesk_active",         "custom_shot",
    "feedback_opt_out",          "feedback_prompt_history",
    "feedback_prompted_version", "feedback_days_used",
    "feedback_last_active_date", "feedback_ignore_streak",
    "feedback_last_prompt",      "feedback_snooze_until",
    "feedback_submitted",        "feedback_first_asked",
    "feedback_first_threshold",  "feedback_quarter_idx",
    "feedback_last_major_reset",
};

constexpr std::array<std::string_view, 6> kMasked = {
    "quick_save_dir", "auto_save_dir", "save_name_template", "update_proxy_host", "update_proxy_port", "ui_font_family",
};

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

// The first `n` Unicode scalar values of a UTF-8 text.
std::string first_chars(const std::string& s, size_t n) {
  // The lead byte alone gives the length: 0xC3 >> 5 is 6, so two bytes. A text cut off inside its
  // last character can carry `i` past the end, which the `min` below takes back.
  size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
    i += len;
    ++count;
  }
  return s.substr(0, std::min(i, s.size()));
}

}  // namespace

std::optional<nlohmann::json> settings_to_value(const Settings& s) {
  auto ordered = settings_to_ordered(s);
  if (!ordered) return std::nullopt;
  // Re-parsing into the sorted object model gives byte-ordered keys at every level.
  return nlohmann::json::parse(ordered->dump());
}

std::string change_value_text(bool masked, const nlohmann::json* v) {
  // A null pointer stands for a key the old record lacks.
  if (v == nullptr || v->is_null()) return masked ? "empty" : "null";
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    if (s.empty()) return "empty";
    // The limit counts characters, not bytes: 64 characters of three bytes each give 192 bytes.
    return masked ? "set" : first_chars(s, 64);
  }
  if (masked) return "set";
  if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
  if (v->is_number()) return v->dump();
  // Arrays and objects end here, so their contents stay out of the report even for unmasked keys.
  return "set";
}

void report_changes(const Settings& old_record, const Settings& new_record) {
  auto old_tree = settings_to_value(old_record);
  auto new_tree = settings_to_value(new_record);
  auto def_tree = settings_to_value(default_settings());
  if (!old_tree || !new_tree || !def_tree || !old_tree->is_object() || !new_tree->is_object()) return;

  for (const auto& [key, value] : new_tree->items()) {
    auto old_it = old_tree->find(key);
    if (old_it != old_tree->end() && *old_it == value) continue;
    if (contains(kNeverReported, key)) continue;
    bool masked = contains(kMasked, key);
    telemetry_vps::SettingChange change;
    change.setting_key = key;
    change.old_value = change_value_text(masked, old_it != old_tree->end() ? &*old_it : nullptr);
    change.new_value = change_value_text(masked, &value);
    auto def_it = def_tree->find(key);
    // Compares the full new value, not its report text, which may be cut or masked.
    change.is_default = def_it != def_tree->end() && *def_it == value;
    auto st = telemetry_vps::lock_state();
    st->pending_setting_changes[key] = std::move(change);
  }
}

}  // namespace settings
