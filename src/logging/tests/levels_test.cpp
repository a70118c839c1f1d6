/*
 * Follows a log level from text to filter to live loggers. A word from the settings becomes one of
 * four levels, a level or an environment text becomes a filter with a fallback and per-target
 * exceptions, and applying the filter sets spdlog's loggers. The last step changes process-wide
 * state, so that test registers its own loggers and drops them afterwards.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "logging/levels.h"

using logging::Filter;
using logging::LogLevel;
using spdlog::level::level_enum;

TEST(Levels, TextToLevel) {
  struct Case {
    const char* text;
    LogLevel level;
  };
  // Outer blanks and letter case are ignored. A word that is not listed gives Standard, and that
  // includes "error", which might be expected to mean Minimal.
  for (const Case& c : {Case{"off", LogLevel::Off}, Case{" NONE ", LogLevel::Off}, Case{"关闭", LogLevel::Off},
                        Case{"WARN", LogLevel::Minimal}, Case{"minimal", LogLevel::Minimal}, Case{"精简", LogLevel::Minimal},
                        Case{"\tTrace ", LogLevel::Verbose}, Case{"debug", LogLevel::Verbose}, Case{"详细", LogLevel::Verbose},
                        Case{"verbose", LogLevel::Verbose}, Case{"info", LogLevel::Standard}, Case{"标准", LogLevel::Standard},
                        Case{"", LogLevel::Standard}, Case{"error", LogLevel::Standard}, Case{"loud", LogLevel::Standard}}) {
    EXPECT_EQ(logging::parse_log_level(c.text), c.level) << c.text;
  }
  EXPECT_STREQ(logging::level_name(logging::parse_log_level("warn")), "minimal");
  EXPECT_STREQ(logging::level_name(LogLevel::Verbose), "verbose");
}

TEST(Levels, EachLevelsFilter) {
  EXPECT_EQ(logging::filter_for_level(LogLevel::Off), (Filter{level_enum::off, {}}));
  EXPECT_EQ(logging::filter_for_level(LogLevel::Minimal), (Filter{level_enum::warn, {}}));
  EXPECT_EQ(logging::filter_for_level(LogLevel::Standard), (Filter{level_enum::info, {}}));
  Filter verbose = logging::filter_for_level(LogLevel::Verbose);
  EXPECT_EQ(verbose.fallback, level_enum::trace);
  // Verbose is not trace throughout: the http target is held at warn.
  EXPECT_EQ(logging::level_for(verbose, "http"), level_enum::warn);
  EXPECT_EQ(logging::level_for(verbose, "frontend"), level_enum::trace);
}

TEST(Levels, EnvironmentDirectives) {
  auto f = logging::parse_filter(" warn , frontend=Debug,http=off");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->fallback, level_enum::warn);
  EXPECT_EQ(logging::level_for(*f, "frontend"), level_enum::debug);
  EXPECT_EQ(logging::level_for(*f, "http"), level_enum::off);
  EXPECT_EQ(logging::level_for(*f, "vantrix"), level_enum::warn);

  auto only_target = logging::parse_filter("frontend=trace");
  ASSERT_TRUE(only_target);
  // A text that names only targets leaves the fallback at info.
  EXPECT_EQ(only_target->fallback, level_enum::info);

  // One bad directive rejects the whole text, as "info,frontend=" shows with its valid first half.
  // Text holding no directive at all is rejected too.
  for (const char* bad : {"", " , ", "loud", "frontend=loud", "=info", "info,frontend="}) {
    EXPECT_FALSE(logging::parse_filter(bad)) << bad;
  }
}

TEST(Levels, ApplyingAFilterReachesPresentAndLaterLoggers) {
  auto present = spdlog::stdout_logger_mt("levels-test-present");
  logging::apply_filter(Filter{level_enum::warn, {{"levels-test-later", level_enum::debug}}});
  EXPECT_TRUE(logging::filter_installed());
  EXPECT_EQ(present->level(), level_enum::warn);
  // Created after the filter was applied, yet it starts at debug, so the filter must be kept for
  // later loggers and not just run over the existing ones.
  auto later = spdlog::stdout_logger_mt("levels-test-later");
  EXPECT_EQ(later->level(), level_enum::debug);
  EXPECT_TRUE(logging::crash_errors_pass());
  logging::apply_filter(Filter{level_enum::off, {}});
  EXPECT_FALSE(logging::crash_errors_pass());
  EXPECT_EQ(later->level(), level_enum::off);
  // spdlog refuses a second logger of the same name, so the names are freed for a repeated run.
  spdlog::drop("levels-test-present");
  spdlog::drop("levels-test-later");
}
