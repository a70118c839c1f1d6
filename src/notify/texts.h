#pragma once
// The notices' own texts in the 15 UI languages, in the language index's order.
#include <string_view>

#include "i18n/language.h"

namespace notify {

struct RunningTexts {
  std::string_view title;
  std::string_view body;
};

struct WelcomeTexts {
  std::string_view title;
  std::string_view body;
  std::string_view more;
  std::string_view later;
};

// English for an index out of range.
RunningTexts running_texts(i18n::LanguageIndex language);
WelcomeTexts welcome_texts(i18n::LanguageIndex language);

}  // namespace notify
