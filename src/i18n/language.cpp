/*
 * Turns language codes and locale names into the index that orders the native text tables. An
 * exact code match wins; anything else falls to the locale, and an unknown locale to English.
 */
#include "i18n/language.h"

#include <string>

#include "settings/settings_commands.h"
#include "settings/settings_file.h"

namespace i18n {

std::string_view language_code(LanguageIndex index) {
  return index < kLanguageCount ? kLanguageCodes[index] : kLanguageCodes[kEnglish];
}

std::optional<LanguageIndex> language_from_code(std::string_view code) {
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    if (kLanguageCodes[i] == code) return static_cast<LanguageIndex>(i);
  }
  return std::nullopt;
}

std::string normalize_language(std::string_view lang) {
  return language_from_code(lang) ? std::string(lang) : std::string("system");
}

LanguageIndex language_from_locale(std::string_view locale) {
  std::string s(locale);
  // Folds ASCII letters by hand, so the result does not depend on the C locale: "ZH_TW" becomes
  // "zh-tw".
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = '-';
  }
  // A single letter such as "z" cannot hold a language prefix.
  if (s.size() < 2) return kEnglish;
  const auto has = [&s](std::string_view part) { return s.find(part) != std::string::npos; };
  if (s.starts_with("zh")) {
    // Region or script anywhere selects Traditional Chinese, so "zh-hans-hk" gives 2 because of
    // "-hk"; "zh-sg" gives 1.
    return (has("-tw") || has("-hk") || has("-mo") || has("hant")) ? 2 : 1;
  }
  // Only the first two letters count: pt-PT and pt-BR both read Brazilian Portuguese.
  static constexpr std::pair<std::string_view, LanguageIndex> kPrefixes[] = {
      {"ja", 3}, {"pt", 4},  {"es", 5},  {"de", 6},  {"fr", 7},  {"it", 8},
      {"ko", 9}, {"ru", 10}, {"ar", 11}, {"nl", 12}, {"pl", 13}, {"sv", 14}};
  const std::string_view prefix = std::string_view(s).substr(0, 2);
  for (const auto& [p, index] : kPrefixes) {
    if (prefix == p) return index;
  }
  return kEnglish;
}

LanguageIndex resolve_language(std::string_view setting, std::string_view locale) {
  if (auto index = language_from_code(setting)) return *index;
  return language_from_locale(locale);
}

LanguageIndex effective_language() {
  const std::string setting = settings::load_settings().language;
  // Same rule as resolve_language, but the locale is looked up only when the setting is not a
  // code.
  if (auto index = language_from_code(setting)) return *index;
  return language_from_locale(settings::system_locale());
}

}  // namespace i18n
