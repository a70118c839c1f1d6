/*
 * Checks how the stored autostart choice and the system's autostart entry relate: set_autostart
 * changes both, get_autostart reports the entry alone, and align_autostart_with_setting makes the
 * entry follow the setting. Each test creates a TempHome before it touches either of them.
 */
#include <gtest/gtest.h>

#include "platform/autostart.h"
#include "settings/autostart.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"

using namespace settings;

TEST(Autostart, SetStoresTheChoiceOnlyAfterTheEntryChanged) {
  TempHome home;
  ASSERT_EQ(update_settings([](Settings& s) { s.autostart = false; }), kOk);

  ASSERT_EQ(set_autostart(true), kOk);
  EXPECT_TRUE(load_settings().autostart);
  EXPECT_TRUE(*get_autostart());

  ASSERT_EQ(set_autostart(false), kOk);
  EXPECT_FALSE(load_settings().autostart);
  EXPECT_FALSE(*get_autostart());

  // No entry to remove: the failure is answered and the setting stays as it was.
  ASSERT_EQ(update_settings([](Settings& s) { s.autostart = true; }), kOk);
  // The entry went away in the step before, so this removal has nothing to work on and must fail
  // without touching the setting.
  auto err = set_autostart(false);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->rfind("关闭自启动失败: ", 0), 0u) << *err;
  EXPECT_TRUE(load_settings().autostart);
}

TEST(Autostart, GetAnswersTheFileNotTheSetting) {
  TempHome home;
  ASSERT_EQ(set_autostart(true), kOk);
  // Deletes the entry behind the setting's back, so that the two disagree.
  std::filesystem::remove(*platform::autostart_entry_path(kAutostartName));
  EXPECT_TRUE(load_settings().autostart);
  EXPECT_FALSE(*get_autostart());
}

TEST(Autostart, StartAlignsTheEntryWithTheStoredChoice) {
  TempHome home;
  ASSERT_EQ(update_settings([](Settings& s) { s.autostart = true; }), kOk);
  align_autostart_with_setting();
  EXPECT_TRUE(*get_autostart());
  ASSERT_EQ(update_settings([](Settings& s) { s.autostart = false; }), kOk);
  align_autostart_with_setting();
  EXPECT_FALSE(*get_autostart());
  // Nothing to remove: still off, and the setting untouched.
  align_autostart_with_setting();
  EXPECT_FALSE(*get_autostart());
  EXPECT_FALSE(load_settings().autostart);
}
