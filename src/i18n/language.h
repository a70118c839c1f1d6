#pragma once
// The UI language: the index every native text table is ordered by, and how the stored
// preference (with the user's locale for "system") becomes that index.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace i18n {

using LanguageIndex = std::uint8_t;
inline constexpr std::size_t kLanguageCount = 15;
inline constexpr LanguageIndex kEnglish = 0;

// Every native text table has one entry per language, in index order.
template <class T>
using TextTable = std::array<T, kLanguageCount>;

// "en", "zh-CN", "zh-TW", "ja", "pt-BR", "es", "de", "fr", "it", "ko", "ru", "ar", "nl", "pl", "sv".
inline constexpr TextTable<std::string_view> kLanguageCodes = {
    "en", "zh-CN", "zh-TW", "ja", "pt-BR", "es", "de", "fr", "it", "ko", "ru", "ar", "nl", "pl", "sv"};

// Each language's own name, as the language menu shows it in every language.
inline constexpr TextTable<std::string_view> kLanguageNames = {
    "English",  "简体中文", "繁體中文", "日本語",  "Português (Brasil)",
    "Español",  "Deutsch",  "Français", "Italiano", "한국어",
    "Русский",  "العربية", "Nederlands", "Polski", "Svenska"};

// The code of an index; English for an index out of range.
std::string_view language_code(LanguageIndex index);

// The index of a code written exactly as in kLanguageCodes (byte for byte).
std::optional<LanguageIndex> language_from_code(std::string_view code);

// What the language setter stores: a language code as written, else "system".
std::string normalize_language(std::string_view lang);

// The language a locale name ("zh-HK", "zh_TW", "pt-PT", "ZH-Hant-TW") stands for;
// English for an empty or unknown one.
LanguageIndex language_from_locale(std::string_view locale);

// The stored preference when it is a code, else the user's locale.
LanguageIndex resolve_language(std::string_view setting, std::string_view locale);

// Reads the "language" setting afresh (and the user's locale when it is not a code).
// Safe from any thread; never fails.
LanguageIndex effective_language();

}  // namespace i18n
