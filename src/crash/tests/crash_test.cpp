/*
 * Checks the crash texts directly, then the whole path by letting child processes die. The two
 * tests that inspect files afterwards share a folder between parent and child through an
 * environment variable: the parent creates it, the child inherits it, and the parent reads what
 * the child left. The test of a repeated installation stays within the child and reports by exit
 * code.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "crash/crash.h"
#include "logging/bootstrap.h"
#include "support/file_text.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using logging::LocalTime;
using logging::SafeText;

namespace {

// A folder shared by a death test's parent and child (the child runs the body again).
fs::path shared_root() {
  // Only the parent finds the variable unset and makes the folder. The child runs the test body
  // again with the inherited variable and so arrives at the same place.
  if (!getenv("VANTRIX_TEST_CRASH_HOME")) {
    std::string tmpl = (fs::temp_directory_path() / "vantrix-crash-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    setenv("VANTRIX_TEST_CRASH_HOME", mkdtemp(tmpl.data()), 1);
  }
  fs::path root = getenv("VANTRIX_TEST_CRASH_HOME");
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  return root;
}

// Clearing the variable matters as much as deleting the files: otherwise the next test in this
// process would reuse the deleted folder's path instead of making its own.
void drop_shared_root(const fs::path& root) {
  std::error_code ec;
  fs::remove_all(root, ec);
  unsetenv("VANTRIX_TEST_CRASH_HOME");
}

// Accepts death by a signal as well as a non-zero exit, and rejects only a clean exit with 0.
bool died(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

}  // namespace

TEST(CrashRecord, CodesOfEachKind) {
  using platform::FatalKind;
  EXPECT_EQ(crash::exception_code(FatalKind::InvalidMemoryAccess), 0xC0000005u);
  EXPECT_EQ(crash::exception_code(FatalKind::IllegalInstruction), 0xC000001Du);
  EXPECT_EQ(crash::exception_code(FatalKind::ArithmeticFault), 0xC0000094u);
  EXPECT_EQ(crash::exception_code(FatalKind::Abort), 0x40000015u);
}

TEST(CrashRecord, NameNoteAndBody) {
  // Month, hour, minute and second have one digit so that the zero padding is tested. The last
  // field, 42, shows up in none of the expected texts.
  LocalTime when{2026, 1, 31, 8, 5, 9, 42};
  char buf[1024];
  SafeText name(buf, sizeof buf);
  crash::format_record_name(name, when, 0xC0000005);
  EXPECT_EQ(name.view(), "crash_vantrix___2026-01-31_08-05-09_C0000005.txt");

  // Each text reuses the same buffer, so the one before it has to be checked before the next is
  // written.
  SafeText note(buf, sizeof buf);
  crash::format_crash_note(note, 0x40000015);
  EXPECT_EQ(note.view(), "原生崩溃 exception_code=0x40000015");

  SafeText body(buf, sizeof buf);
  crash::format_record_body(body, when, 0xC0000005, 4242);
  EXPECT_EQ(body.view(),
            "Vantrix 原生崩溃记录\n"
            "时间: 2026-01-31 08:05:09\n"
            "异常码: 0xC0000005 (见系统日志 指令 / 其余见系统日志)\n"
            "线程: 4242\n"
            "\n"
            "若异常码为 0xc000001d = 非法指令，多为 CPU 缺少 AVX2。\n");

  // Only this code changes the words in the brackets; the rest of the line stays the same.
  SafeText ill(buf, sizeof buf);
  crash::format_record_body(ill, when, 0xC000001D, 1);
  EXPECT_NE(ill.view().find("异常码: 0xC000001D (非法指令 指令 / 其余见系统日志)\n"), std::string_view::npos);
}

TEST(CrashRecord, ACrashBeforeLoggingLeavesNoteAndRecord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempHome restores_the_environment;
  fs::path root = shared_root();
  // The exit with 0 is reached only if the signal fails to end the child, and died then fails the
  // test.
  EXPECT_EXIT(
      {
        crash::install_native_capture();
        raise(SIGSEGV);
        std::_Exit(0);
      },
      died, "");
  std::string boot = file_text(root / "vantrix" / "bootstrap.log");
  EXPECT_NE(boot.find("[boot] 原生崩溃捕获已安装\n"), std::string::npos) << boot;
  EXPECT_NE(boot.find("[boot] 原生崩溃 exception_code=0xC0000005\n"), std::string::npos) << boot;
  int records = 0;
  for (const auto& e : fs::directory_iterator(root / "data" / "com.vantrix.app" / "logs")) {
    std::string name = e.path().filename().string();
    // The folder may hold other log files, so only names with the full time pattern and this code
    // are counted.
    if (!std::regex_match(name, std::regex(R"(crash_vantrix___\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_C0000005\.txt)"))) continue;
    ++records;
    std::string body = file_text(e.path());
    EXPECT_EQ(body.rfind("Vantrix 原生崩溃记录\n时间: ", 0), 0u) << body;
    EXPECT_NE(body.find("异常码: 0xC0000005 ("), std::string::npos) << body;
  }
  // More than one record would mean that the handler had run again for the same crash.
  EXPECT_EQ(records, 1);
  drop_shared_root(root);
}

TEST(CrashRecord, AbortIsRecordedWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempHome restores_the_environment;
  fs::path root = shared_root();
  EXPECT_EXIT(
      {
        crash::install_native_capture();
        std::abort();
      },
      died, "");
  EXPECT_NE(file_text(root / "vantrix" / "bootstrap.log").find("原生崩溃 exception_code=0x40000015"), std::string::npos);
  drop_shared_root(root);
}

// Installation counts per process, so both calls must happen in one fresh child. The bootstrap log
// has to hold the success line of the first call and the failure line of the second.
TEST(CrashRecord, ASecondInstallationFailsAndSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TempHome home;
        crash::install_native_capture();
        crash::install_native_capture();
        std::string boot = file_text(logging::bootstrap_path());
        bool ok = boot.find("原生崩溃捕获已安装") != std::string::npos &&
                  boot.find("原生崩溃捕获安装失败") != std::string::npos;
        std::_Exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
