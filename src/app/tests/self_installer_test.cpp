/*
 * Checks the helper mode's argument errors and what a failed run leaves on disk. The first test
 * calls the parser directly, with one row for each way an argument can be missing or malformed.
 * The second runs the whole mode three times in one temporary home, so the error file shows the
 * latest failure while the log keeps lines from all three runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/self_installer.h"
#include "support/file_text.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// Adds the program and the switch in front, so the first element of rest lands at position 2,
// where the parser looks for the kind.
std::vector<std::string> helper(std::vector<std::string> rest) {
  rest.insert(rest.begin(), {"/usr/bin/vantrix", "--vantrix-update-helper"});
  return rest;
}

}  // namespace

TEST(SelfInstaller, EachParameterIsCheckedInOrder) {
  struct Case {
    std::vector<std::string> rest;
    const char* error;
  };
  for (const Case& c : {
           // The empty row leaves the kind out altogether; it gets the same text as an unknown
           // kind.
           Case{{}, "更新助手收到未知分发类型"},
           Case{{"zip"}, "更新助手收到未知分发类型"},
           Case{{"NSIS", "p", "e", "1", "v"}, "更新助手收到未知分发类型"},
           Case{{"nsis"}, "更新助手缺少包路径"},
           Case{{"msi", "p"}, "更新助手缺少程序路径"},
           Case{{"portable", "p", "e"}, "更新助手缺少进程 ID"},
           Case{{"nsis", "p", "e", ""}, "进程 ID 无效"},
           Case{{"nsis", "p", "e", "+"}, "进程 ID 无效"},
           Case{{"nsis", "p", "e", "-1"}, "进程 ID 无效"},
           Case{{"nsis", "p", "e", "12a"}, "进程 ID 无效"},
           Case{{"nsis", "p", "e", "4294967296"}, "进程 ID 无效"},
           Case{{"nsis", "p", "e", "++4"}, "进程 ID 无效"},
           Case{{"nsis", "p", "e", "42"}, "更新助手缺少版本号"},
       }) {
    auto r = startup::parse_helper_args(helper(c.rest));
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  // The sixth value lies past the version, at position 7, and is not read.
  auto ok = startup::parse_helper_args(helper({"portable", "/p.7z", "/e", "+42", "7.6.0", "ignored"}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->kind, startup::UpdateKind::Portable);
  EXPECT_EQ(ok->pid, 42u);
  EXPECT_EQ(ok->version, "7.6.0");
  // The largest 32-bit value, one below the 4294967296 refused above.
  EXPECT_EQ(startup::parse_helper_args(helper({"msi", "p", "e", "4294967295", "v"}))->pid, 4294967295u);
}

TEST(SelfInstaller, AFailureGoesToTheErrorFileAndStatusOne) {
  TempHome home;
  fs::path error_file = home.root() / "vantrix" / "vantrix-update-error.log";
  std::ofstream(home.root() / "placeholder") << "";
  fs::create_directories(error_file.parent_path());
  // Longer than the new text, so a write that did not shorten the file would leave a tail and fail
  // the comparison.
  std::ofstream(error_file) << "an earlier, longer error text";

  EXPECT_EQ(startup::run_self_installer(helper({"nsis"})), 1);
  EXPECT_EQ(file_text(error_file), "更新助手缺少包路径");

  // All five parameters parse here; the refusal comes from the existence check in install.
  EXPECT_EQ(startup::run_self_installer(helper({"nsis", "/no/such", "/no/such", "1", "7.6.0"})), 1);
  EXPECT_EQ(file_text(error_file), "更新包或当前程序不存在");

  // Everything checks out, but installing is not available yet: never a false success.
  fs::path pkg = home.root() / "placeholder";
  EXPECT_EQ(startup::run_self_installer(helper({"nsis", pkg.string(), pkg.string(), "1", "7.6.0"})), 1);
  // With start position 0, rfind can match only at the front, so this tests for a prefix.
  EXPECT_EQ(file_text(error_file).rfind("NOT_AVAILABLE:", 0), 0u);

  std::string log = file_text(home.root() / "vantrix" / "vantrix-update-helper.log");
  EXPECT_NE(log.find("] ========= helper 启动 args=[\"/usr/bin/vantrix\", \"--vantrix-update-helper\", \"nsis\"]\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("] 安装失败: 更新助手缺少包路径\n"), std::string::npos);
  // The value after elevated= is left open, since it depends on the account that runs the test.
  EXPECT_NE(log.find("kind=Nsis version=7.6.0 elevated="), std::string::npos);
}
