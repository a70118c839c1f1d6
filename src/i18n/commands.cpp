/*
 * Connects the page's language commands to the settings file and the tray, reading the settings
 * afresh on each call.
 */
#include "i18n/commands.h"

#include "i18n/language.h"
#include "i18n/tray_hooks.h"
#include "settings/settings_commands.h"
#include "settings/settings_file.h"

namespace i18n {

Status set_language(const std::string& lang) {
  const std::string value = normalize_language(lang);
  // Returning here keeps the tray on the old language when the new one was not stored.
  if (auto err = settings::update_settings([&](settings::Settings& s) { s.language = value; })) return err;
  refresh_tray_texts();
  return kOk;
}

Result<nlohmann::json> get_language() { return nlohmann::json(settings::load_settings().language); }

Result<nlohmann::json> get_system_locale() { return nlohmann::json(settings::system_locale()); }

}  // namespace i18n
