/*
 * Covers the way from a stored setting or locale name to a language index. The plain tests call
 * the pure functions with fixed texts, while the EffectiveLanguage tests store settings in a
 * temporary home and change the process locale to show that both are read on every call.
 */
#include <gtest/gtest.h>

#include "i18n/language.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"
#include "i18n/tests/locale_env.h"

using namespace i18n;

TEST(Language, CodesAndIndexesRoundTripAndCompareExactly) {
  for (LanguageIndex i = 0; i < kLanguageCount; ++i) {
    EXPECT_EQ(language_from_code(language_code(i)), i);
  }
  EXPECT_EQ(language_code(11), "ar");
  // 15 is the first index past the table and falls back to English.
  EXPECT_EQ(language_code(15), "en");
  // Other case, a bare prefix or a trailing blank is enough to miss, since codes are compared byte
  // for byte.
  for (const char* not_a_code : {"zh-cn", "EN", "pt", "system", "", "en "}) {
    EXPECT_FALSE(language_from_code(not_a_code).has_value()) << not_a_code;
  }
}

TEST(Language, LocaleNamesMapByPrefix) {
  struct Case {
    const char* locale;
    LanguageIndex index;
  };
  // "zh-Hans-HK" reads Traditional because the region is found although the script says otherwise.
  // "hi-IN" and "C" match no prefix and "z" is too short, so they read English.
  const Case cases[] = {
      {"zh-HK", 2},      {"zh_MO", 2},  {"zh-Hant-TW", 2}, {"ZH-TW", 2},  {"zh-Hans-HK", 2},
      {"zh-twn", 2},  // "-tw" anywhere counts natively
      {"zh-CN", 1},      {"zh-SG", 1},  {"zh", 1},         {"zh_CN", 1},
      {"pt-PT", 4},      {"pt_BR", 4},  {"es-419", 5},     {"ja-JP", 3},  {"sv_SE", 14},
      {"ar_EG", 11},     {"en-GB", 0},  {"hi-IN", 0},      {"", 0},       {"z", 0},
      {"C", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(language_from_locale(c.locale), c.index) << c.locale;
}

TEST(Language, SettingWinsWhenItIsACode) {
  // The setting is a code, so the English locale is ignored.
  EXPECT_EQ(resolve_language("zh-TW", "en-US"), 2);
  EXPECT_EQ(resolve_language("system", "fr-CA"), 7);
  EXPECT_EQ(resolve_language("pt", "de-DE"), 6);  // not a code: follows the locale
  EXPECT_EQ(resolve_language("xx", ""), 0);
}

class EffectiveLanguage : public ::testing::Test {
 protected:
  TempHome home;
  // Writes the setting directly, so values that the setter would normalise can be stored as well.
  void store(const std::string& lang) {
    ASSERT_EQ(settings::update_settings([&](settings::Settings& s) { s.language = lang; }), kOk);
  }
};

TEST_F(EffectiveLanguage, ReadsTheSettingAndTheProcessLocaleAfresh) {
  // Stays in force for the whole test: index 2 comes from here both before "ja" is stored and
  // after "xx" replaces it.
  LocaleEnv env("zh_TW.UTF-8");
  EXPECT_EQ(effective_language(), 2);  // no settings file: the default "system"
  store("ja");
  EXPECT_EQ(effective_language(), 3);
  store("xx");  // hand-edited value: follows the locale
  EXPECT_EQ(effective_language(), 2);
}

TEST_F(EffectiveLanguage, LinuxLocaleNamesReachTheirLanguage) {
  struct Case {
    const char* lang;
    LanguageIndex index;
  };
  // Nothing is stored in this test, so the default "system" leaves the choice to the locale;
  // nullptr stands for no locale variable at all.
  const Case cases[] = {{"zh_CN.UTF-8", 1}, {"zh_HK.UTF-8", 2}, {"de_AT.UTF-8@euro", 6},
                        {"C.UTF-8", 0},     {"POSIX", 0},       {nullptr, 0}};
  for (const auto& c : cases) {
    LocaleEnv env(c.lang);
    // A null pointer must not be streamed as text, hence the substitute.
    EXPECT_EQ(effective_language(), c.index) << (c.lang ? c.lang : "(unset)");
  }
}

TEST(Language, SetterKeepsCodesAndSystemOnly) {
  EXPECT_EQ(normalize_language("fr"), "fr");
  EXPECT_EQ(normalize_language("zh-TW"), "zh-TW");
  EXPECT_EQ(normalize_language("system"), "system");
  // "System" and "zh-tw" differ from accepted values only in case, and still fall back.
  for (const char* other : {"fr-FR", "", "System", "zh-tw", "EN"}) {
    EXPECT_EQ(normalize_language(other), "system") << other;
  }
}
