#pragma once
// The pages' view of the settings record and the single-preference setters. Every setter
// answers nothing after a good save, else the save's error text.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace settings {

// The whole record in file order; credentials are masked (see kSecretMask).
nlohmann::ordered_json get_settings();

Status set_convert_file_path(bool enabled);
Status set_max_restorable_pins(uint32_t count);
Status set_shortcut_hints(bool enabled);
Status set_toolbar_grip(bool enabled);
Status set_detect_ui_element(bool enabled);
Status set_esc_confirm_disabled(bool disabled);
Status set_hide_ai_entry(bool hidden);
Status set_pin_copy_transparency(const std::string& mode);
Status set_uia_hover_anim_ms(uint32_t ms);
Status set_capture_sel_corner_radius(uint32_t radius);
Status set_capture_done_mode(const std::string& mode);
Status set_capture_page_visited(bool visited);
Status set_auto_ocr_after_capture(bool enabled);
// The usage-statistics choice (`telemetry_enabled`).
Status set_telemetry(bool enabled);

// Tells every page that a capture preference changed.
void emit_annotator_prefs_changed();

// The user's default locale ("zh-CN"), or empty.
std::string system_locale();

}  // namespace settings
