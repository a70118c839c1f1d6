/*
 * Runs the log commands of the bridge and checks their answer, the stored setting, the active
 * filter and the captured lines against one another. The cases pin how loose spellings of a level
 * end up as one stored name, while the page's own log lines are matched by exact level text.
 */
#include <gtest/gtest.h>

#include "logging/levels.h"
#include "bridge/log_commands.h"
#include "settings/settings_file.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

TEST(LogCommands, GetLogLevelAnswersTheCanonicalName) {
  TempHome home;
  struct Case {
    const char* stored;
    const char* answer;
  };
  // Reading tolerates what an edited settings file may hold: " Trace " loses its spaces and
  // capital and answers "verbose", and an empty entry answers "standard".
  for (const Case& c : {Case{"", "standard"}, Case{" Trace ", "verbose"}, Case{"warn", "minimal"}, Case{"Info", "standard"},
                        Case{"详细", "verbose"}, Case{"off", "off"}}) {
    ASSERT_FALSE(settings::update_settings([&](settings::Settings& s) { s.log_level = c.stored; }));
    auto answer = bridge::get_log_level();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, c.answer) << c.stored;
  }
}

TEST(LogCommands, SetLogLevelSwitchesTheFilterAndStoresTheName) {
  TempHome home;
  LogCapture capture;
  // Starting from Standard makes the later change to Minimal show in the active filter.
  logging::apply_filter(logging::filter_for_level(logging::LogLevel::Standard));

  EXPECT_FALSE(bridge::set_log_level("WARN"));
  EXPECT_EQ(settings::load_settings().log_level, "minimal");
  EXPECT_EQ(logging::active_filter(), logging::filter_for_level(logging::LogLevel::Minimal));
  EXPECT_EQ(capture.count_containing("级别切换为"), 0u);  // filtered out by the new level

  EXPECT_FALSE(bridge::set_log_level("详细"));
  EXPECT_EQ(settings::load_settings().log_level, "verbose");
  EXPECT_EQ(capture.count_containing("[日志] 级别切换为「verbose」"), 1u);

  // "error" is no failure here: the call succeeds and "standard" is stored.
  EXPECT_FALSE(bridge::set_log_level("error"));
  EXPECT_EQ(settings::load_settings().log_level, "standard");
}

TEST(LogCommands, DbgLogUsesTheExactLevelTextsAndTheFrontendTarget) {
  LogCapture capture;
  struct Case {
    std::optional<std::string> level;
    const char* shown;
  };
  int i = 0;
  // Case matters: "WARN" falls back to info like an absent level, while "warn" gives warning.
  for (const Case& c : {Case{std::nullopt, "info"}, Case{"WARN", "info"}, Case{"info", "info"}, Case{"warn", "warning"},
                        Case{"error", "error"}, Case{"debug", "debug"}, Case{"trace", "trace"}}) {
    // The running number keeps each message distinct, so a count of 1 belongs to this call alone.
    std::string msg = "page line " + std::to_string(i++) + " \"as is\"";
    EXPECT_FALSE(bridge::dbg_log(msg, c.level));
    EXPECT_EQ(capture.count_containing(std::string(c.shown) + " " + msg), 1u) << msg;
  }
}
