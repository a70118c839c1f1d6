/*
 * Runs the launch mode against a temporary home and reads the result back through the settings.
 * One test covers accepted and rejected mode names, the other an enable that cannot succeed.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "admin/launch_mode.h"
#include "platform/autostart.h"
#include "settings/autostart.h"
#include "settings/settings_file.h"
#include "support/temp_home.h"

TEST(LaunchMode, OnlyExactlyUserTurnsTheLogOnStartOn) {
  struct Case {
    const char* mode;
    bool on;
  };
  const Case cases[] = {{"user", true}, {"off", false}, {"admin", false}, {"User", false}, {"", false}};
  for (const auto& c : cases) {
    TempHome home;
    // Set beforehand so that the later check proves the flag was cleared, not merely never set.
    ASSERT_EQ(settings::update_settings([](settings::Settings& s) { s.admin_autostart = true; }), kOk);
    // "off" with no entry to remove still succeeds and stores the choice.
    EXPECT_EQ(admin::set_launch_mode(c.mode), kOk) << c.mode;
    const auto s = settings::load_settings();
    EXPECT_EQ(s.autostart, c.on) << c.mode;
    EXPECT_FALSE(s.admin_autostart) << c.mode;
    EXPECT_EQ(*settings::get_autostart(), c.on) << c.mode;
  }
}

TEST(LaunchMode, FailingEnableStoresNothing) {
  TempHome home;
  ASSERT_EQ(settings::update_settings([](settings::Settings& s) { s.autostart = false; }), kOk);
  std::filesystem::create_directories(home.root() / "config");
  // A plain file where the autostart folder belongs makes creating the entry fail, even for root,
  // which permission bits would not stop.
  std::ofstream(home.root() / "config" / "autostart") << "not a folder";
  auto err = admin::set_launch_mode("user");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->rfind("开启开机自启失败: ", 0), 0u) << *err;
  EXPECT_FALSE(settings::load_settings().autostart);
}
