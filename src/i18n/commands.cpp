#include "i18n/commands.h"

#include "i18n/preferences.h"
#include "i18n/tray_hooks.h"
#include "settings/settings_commands.h"
#include "settings/settings_file.h"

namespace i18n {

Status set_language(const std::string& lang) {
  const std::string value = normalize_language(lang);
  if (auto err = settings::update_settings([&](settings::Settings& s) { s.language = value; })) return err;
  refresh_tray_texts();
  return kOk;
}

Result<nlohmann::json> get_language() { return nlohmann::json(settings::load_settings().language); }

Result<nlohmann::json> get_system_locale() { return nlohmann::json(settings::system_locale()); }

Status set_ui_theme(const std::string& theme) {
  const std::string value = normalize_ui_theme(theme);
  return settings::update_settings([&](settings::Settings& s) { s.ui_theme = value; });
}

Result<nlohmann::json> get_ui_theme() { return nlohmann::json(settings::load_settings().ui_theme); }

Status set_tray_icon_theme(const std::string& theme) {
  const std::string value = normalize_tray_icon_theme(theme);
  if (auto err = settings::update_settings([&](settings::Settings& s) { s.tray_icon_theme = value; })) return err;
  apply_tray_icon_theme();
  return kOk;
}

Status set_ui_font(const std::string& family, std::uint32_t size) {
  const std::string value = normalize_ui_font_family(family);
  const std::uint32_t px = clamp_ui_font_size(size);
  return settings::update_settings([&](settings::Settings& s) {
    s.ui_font_family = value;
    s.ui_font_size = px;
  });
}

}  // namespace i18n
