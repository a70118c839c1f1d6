/*
 * Runs the language commands against a temporary settings home, with tray hooks that count their
 * calls. A set should store the normalised value and then refresh the tray once; a failed save
 * should do neither. The getters are checked to pass on what is stored or what the process locale
 * says.
 */
#include <gtest/gtest.h>

#include "i18n/commands.h"
#include "i18n/tray_hooks.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"
#include "support/write_failure.h"
#include "i18n/tests/locale_env.h"

using namespace i18n;

namespace {

class I18nCommands : public ::testing::Test {
 protected:
  TempHome home;
  int refreshed = 0;
  int icon_applied = 0;
  std::string icon_seen;
  void SetUp() override {
    set_tray_hooks({[this] { ++refreshed; },
                    [this] {
                      ++icon_applied;
                      icon_seen = settings::load_settings().tray_icon_theme;
                    }});
  }
  // The hooks capture this fixture and outlive it in process-wide state, so they are emptied after
  // each test.
  void TearDown() override { set_tray_hooks({}); }
  static settings::Settings stored() { return settings::load_settings(); }
};

}  // namespace

TEST_F(I18nCommands, SetLanguageStoresTheNormalisedValueAndRefreshesTheTray) {
  EXPECT_EQ(set_language("fr"), kOk);
  EXPECT_EQ(stored().language, "fr");
  EXPECT_EQ(get_language()->get<std::string>(), "fr");
  // "fr-FR" is a locale name, not a code, so it is stored as "system".
  EXPECT_EQ(set_language("fr-FR"), kOk);
  EXPECT_EQ(stored().language, "system");
  // The fallback to "system" is a good save too and refreshes as well.
  EXPECT_EQ(refreshed, 2);
}

TEST_F(I18nCommands, GetLanguageAnswersAHandEditedValueUnchanged) {
  // Written past set_language, which would have turned "xx" into "system".
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) { s.language = "xx"; }), kOk);
  EXPECT_EQ(*get_language(), nlohmann::json("xx"));
}

TEST_F(I18nCommands, GetSystemLocaleAnswersTheProcessLocale) {
  {
    LocaleEnv env("zh_CN.UTF-8");
    // The encoding suffix is gone and the underscore has become a hyphen.
    EXPECT_EQ(*get_system_locale(), nlohmann::json("zh-CN"));
  }
  {
    LocaleEnv env(nullptr);
    EXPECT_EQ(*get_system_locale(), nlohmann::json(""));
  }
}

TEST_F(I18nCommands, AFailedSaveIsAnsweredAndLeavesTheTrayAlone) {
  ASSERT_EQ(set_language("fr"), kOk);
  // Forgets the refresh of the preparing call, so that only the failed one is measured.
  refreshed = 0;
  Status lang_err;
  {
    FailingWrites failing;
    lang_err = set_language("de");
  }
  ASSERT_TRUE(lang_err.has_value());
  EXPECT_FALSE(lang_err->empty());
  EXPECT_EQ(refreshed, 0);
  EXPECT_EQ(stored().language, "fr");
}
