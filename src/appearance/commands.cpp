/*
 * Carries out the appearance commands on top of the settings file. A setter first normalises its
 * argument and then stores the result through update_settings, whose error text is handed back
 * unchanged; the getters wrap a string as JSON.
 */
#include "appearance/commands.h"

#include "appearance/desktop_theme.h"
#include "appearance/preferences.h"
#include "i18n/tray_hooks.h"
#include "settings/settings_file.h"

namespace appearance {

Status set_ui_theme(const std::string& theme) {
  const std::string value = normalize_ui_theme(theme);
  return settings::update_settings([&](settings::Settings& s) { s.ui_theme = value; });
}

Result<nlohmann::json> get_ui_theme() { return nlohmann::json(settings::load_settings().ui_theme); }

Result<nlohmann::json> get_system_theme() { return nlohmann::json(desktop_theme_mode()); }

Status set_tray_icon_theme(const std::string& theme) {
  const std::string value = normalize_tray_icon_theme(theme);
  // A failed save returns before the tray is touched, so the icon does not run ahead of the stored
  // setting.
  if (auto err = settings::update_settings([&](settings::Settings& s) { s.tray_icon_theme = value; })) return err;
  i18n::apply_tray_icon_theme();
  return kOk;
}

Status set_ui_font(const std::string& family, std::uint32_t size) {
  const std::string value = normalize_ui_font_family(family);
  const std::uint32_t px = clamp_ui_font_size(size);
  // Family and size are set within one update, so they are saved together.
  return settings::update_settings([&](settings::Settings& s) {
    s.ui_font_family = value;
    s.ui_font_size = px;
  });
}

}  // namespace appearance
