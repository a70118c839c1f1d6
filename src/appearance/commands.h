#pragma once
// The page commands for the page theme, the tray icon theme and the UI font. Arguments
// arrive already typed: a missing or wrongly typed argument is refused by the bridge before
// any of these runs. Setters answer nothing after a good save, else the save's error text;
// they do not notify the pages (the settings page emits the events).
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace appearance {

// set_ui_theme {theme}
Status set_ui_theme(const std::string& theme);
// get_ui_theme: the "ui_theme" setting exactly as stored.
Result<nlohmann::json> get_ui_theme();
// get_system_theme: "dark" or "light", what the desktop prefers (for a "system" page theme).
Result<nlohmann::json> get_system_theme();

// set_tray_icon_theme {theme}: stores the normalised theme, then applies the tray icon.
Status set_tray_icon_theme(const std::string& theme);

// set_ui_font {family, size}
Status set_ui_font(const std::string& family, std::uint32_t size);

}  // namespace appearance
