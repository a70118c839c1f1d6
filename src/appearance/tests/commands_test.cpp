/*
 * Runs the appearance setters against a real settings file in a temporary home, with counting
 * hooks in place of the tray. The tests cover the normalised values, the order of saving and
 * applying, and a save that fails.
 */
#include <gtest/gtest.h>

#include "appearance/commands.h"
#include "i18n/tray_hooks.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

using namespace appearance;

namespace {

class AppearanceCommands : public ::testing::Test {
 protected:
  TempHome home;
  int refreshed = 0;
  int icon_applied = 0;
  std::string icon_seen;
  void SetUp() override {
    // The hooks hold this fixture's address, so TearDown has to replace them before the fixture is
    // gone.
    i18n::set_tray_hooks({[this] { ++refreshed; },
                          [this] {
                            ++icon_applied;
                            // Reads the setting back while the hook runs, which shows whether the
                            // save came before the icon was applied.
                            icon_seen = settings::load_settings().tray_icon_theme;
                          }});
  }
  void TearDown() override { i18n::set_tray_hooks({}); }
  static settings::Settings stored() { return settings::load_settings(); }
};

}  // namespace

TEST_F(AppearanceCommands, ThemeAndFontSettersStoreNormalisedValues) {
  // The spelling must match exactly: "Dark" is stored as "system".
  EXPECT_EQ(set_ui_theme("Dark"), kOk);
  EXPECT_EQ(stored().ui_theme, "system");
  EXPECT_EQ(set_ui_theme("dark"), kOk);
  EXPECT_EQ(*get_ui_theme(), nlohmann::json("dark"));

  // 9 lies below the lower limit and is stored as 10; 30 further down becomes 24.
  EXPECT_EQ(set_ui_font("  Segoe UI ", 9), kOk);
  EXPECT_EQ(stored().ui_font_family, "Segoe UI");
  EXPECT_EQ(stored().ui_font_size, 10u);
  EXPECT_EQ(set_ui_font("   ", 30), kOk);
  EXPECT_EQ(stored().ui_font_family, "Microsoft YaHei");
  EXPECT_EQ(stored().ui_font_size, 24u);
}

TEST_F(AppearanceCommands, TrayIconThemeIsAppliedAfterItIsStored) {
  EXPECT_EQ(set_tray_icon_theme("07"), kOk);
  EXPECT_EQ(icon_seen, "07");
  EXPECT_EQ(set_tray_icon_theme("02"), kOk);
  EXPECT_EQ(icon_seen, "default");
  EXPECT_EQ(icon_applied, 2);
  EXPECT_EQ(refreshed, 0);
}

TEST_F(AppearanceCommands, AFailedSaveIsAnsweredAndLeavesTheTrayAlone) {
  ASSERT_EQ(set_ui_theme("light"), kOk);
  Status icon_err, theme_err, font_err;
  {
    // Saves fail while this object lives; the block ends before the stored values are checked.
    FailingWrites failing;
    icon_err = set_tray_icon_theme("05");
    theme_err = set_ui_theme("dark");
    font_err = set_ui_font("Arial", 16);
  }
  for (const Status& err : {icon_err, theme_err, font_err}) {
    ASSERT_TRUE(err.has_value());
    EXPECT_FALSE(err->empty());
  }
  EXPECT_EQ(refreshed, 0);
  EXPECT_EQ(icon_applied, 0);
  // The value from the good save at the top is still there.
  EXPECT_EQ(stored().ui_theme, "light");
  EXPECT_NE(stored().ui_font_family, "Arial");
}
