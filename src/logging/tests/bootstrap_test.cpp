/*
 * Exercises the small early log through real files, with each case in a child process that reports
 * its verdict as exit status 0 or 1. Expectations made inside the child would not reach the
 * parent, so the checks are folded into that status.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "logging/bootstrap.h"
#include "support/file_text.h"
#include "support/temp_home.h"
#include "support/write_failure.h"

namespace fs = std::filesystem;

namespace {

// The folder is settled once per process, so each case runs in a fresh one.
class Bootstrap : public testing::Test {
 protected:
  // This style runs the test binary again for the child instead of only forking, so state settled
  // in the parent is not inherited.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST_F(Bootstrap, LinesAreTimeTagAndMessage) {
  EXPECT_EXIT(
      {
        TempHome home;
        logging::bootstrap_log("run() 开始");
        logging::bootstrap_log_signal_safe("原生崩溃 exception_code=0xC0000005");
        std::string text = file_text(home.root() / "vantrix" / "bootstrap.log");
        std::regex line(R"(\d\d:\d\d:\d\d\.\d{3} \[boot\] run\(\) 开始
\d\d:\d\d:\d\d\.\d{3} \[boot\] 原生崩溃 exception_code=0xC0000005
)");
        std::_Exit(std::regex_match(text, line) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The size is compared before writing, and only a file larger than the cap is deleted. The fresh
// file holds one line of 22 bytes, hence the bound of 40.
TEST_F(Bootstrap, AFileOverTheCapIsStartedAfresh) {
  EXPECT_EXIT(
      {
        TempHome home;
        fs::path file = logging::bootstrap_path();
        std::ofstream(file) << std::string(logging::kBootstrapCapBytes, 'x');
        logging::bootstrap_log("a");  // exactly at the cap: appended
        bool appended = fs::file_size(file) > logging::kBootstrapCapBytes;
        logging::bootstrap_log("b");  // now over it: deleted first
        std::string text = file_text(file);
        bool fresh = text.size() < 40 && text.find("[boot] b\n") != std::string::npos && text.find('x') == std::string::npos;
        std::_Exit(appended && fresh ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The failure is confined to the inner block, so the file can be read normally afterwards.
// Reaching the exit call also shows that the failed write neither threw nor ended the process.
TEST_F(Bootstrap, AnUnwritableFolderLosesTheLineQuietly) {
  EXPECT_EXIT(
      {
        TempHome home;
        fs::path file = logging::bootstrap_path();
        {
          FailingWrites failing;
          logging::bootstrap_log("lost");
        }
        std::_Exit(file_text(file).find("[boot] lost") == std::string::npos ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
