#pragma once
// The page commands for the UI language. Arguments arrive already typed: a missing or
// wrongly typed argument is refused by the bridge before any of these runs. The setter
// answers nothing after a good save, else the save's error text; it does not notify the
// pages (the settings page emits the event).
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace i18n {

// set_language {lang}: stores the normalised preference, then refreshes the tray texts.
Status set_language(const std::string& lang);
// get_language: the "language" setting exactly as stored.
Result<nlohmann::json> get_language();
// get_system_locale: the user's locale name ("zh-CN"), or "".
Result<nlohmann::json> get_system_locale();

}  // namespace i18n
