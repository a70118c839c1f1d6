#pragma once
// The texts of the update notifications, per UI language (the language index's order).
#include <string>

#include "i18n/language.h"

namespace updater {

struct UpdateToastTexts {
  std::string update_available;  // title
  std::string view_update;       // button
  std::string up_to_date;        // title after an installed update
  std::string see_whats_new;     // its button
};
UpdateToastTexts update_toast_texts(i18n::LanguageIndex language);

// "Vantrix {} is available. ..." with the version as given.
std::string update_available_body(i18n::LanguageIndex language, const std::string& version);
// "Vantrix has been updated to v{}".
std::string updated_to_text(i18n::LanguageIndex language, const std::string& version);
// A label and its detail.
std::string join_text(i18n::LanguageIndex language, const std::string& label, const std::string& detail);

}  // namespace updater
