/*
 * Checks the dumped identity as text, because comparing parsed objects could hide a changed key
 * order, and checks that a second call gives the same answer.
 */
#include <gtest/gtest.h>

#include <regex>

#include "about/about.h"

TEST(About, TheBuildsIdentityInOrder) {
  auto about = about::get_about();
  ASSERT_TRUE(about);
  std::string text = about->dump();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      text, m,
      std::regex(R"re(\{"name":"Vantrix","build_time":"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)","version":"7\.5\.0","channel":"stable"\})re")))
      << text;
  EXPECT_EQ(about::get_about()->dump(), text);
}

TEST(About, AiCapabilityFollowsTheForcingVariable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in a child process, so the variable does not leak into other tests; the exit code carries
  // the verdict.
  EXPECT_EXIT(
      {
        setenv("VANTRIX_FORCE_NO_AVX2", "yes", 1);
        auto answer = about::get_ai_capability();
        std::_Exit(answer && *answer == nlohmann::json{{"avx2", false}} ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
