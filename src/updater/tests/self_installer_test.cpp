/*
 * Drives the helper side of an update through its command line and compares the error texts word
 * for word. helper() puts the program path and the helper flag in front of a parameter list, which
 * goes to parse_helper_args alone or to run_self_installer for a whole run. Whole runs happen
 * under a TempHome, where the error file and the log they leave are read back. The last tests
 * cover a marker that can be taken once and the wait for a process.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/file_text.h"
#include "support/temp_home.h"
#include "updater/download.h"
#include "updater/self_installer.h"

namespace fs = std::filesystem;
using namespace updater;

namespace {

// Has the form of a SHA-256 in hex, so the parser takes it, while no package written here hashes
// to it.
const std::string kDigest(64, 'a');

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
  // Each row stops at its first bad parameter, in the order type, package, program, process ID,
  // version, digest: {"tarball"} lacks five things but reports the package path. 4294967296 is one
  // above the largest 32-bit value.
  for (const Case& c : {
           Case{{}, "更新助手收到未知分发类型"},
           Case{{"zip"}, "更新助手收到未知分发类型"},
           Case{{"deb", "p", "e", "1", "v", kDigest}, "更新助手收到未知分发类型"},  // the package manager's
           Case{{"Portable", "p", "e", "1", "v", kDigest}, "更新助手收到未知分发类型"},
           Case{{"tarball"}, "更新助手缺少包路径"},
           Case{{"tarball", "p"}, "更新助手缺少程序路径"},
           Case{{"portable", "p", "e"}, "更新助手缺少进程 ID"},
           Case{{"portable", "p", "e", ""}, "进程 ID 无效"},
           Case{{"portable", "p", "e", "+"}, "进程 ID 无效"},
           Case{{"portable", "p", "e", "-1"}, "进程 ID 无效"},
           Case{{"portable", "p", "e", "12a"}, "进程 ID 无效"},
           Case{{"portable", "p", "e", "4294967296"}, "进程 ID 无效"},
           Case{{"portable", "p", "e", "++4"}, "进程 ID 无效"},
           Case{{"portable", "p", "e", "42"}, "更新助手缺少版本号"},
           Case{{"portable", "p", "e", "42", "7.6.0"}, "更新助手缺少包摘要"},
           Case{{"portable", "p", "e", "42", "7.6.0", "abc"}, "包摘要无效"},
           Case{{"portable", "p", "e", "42", "7.6.0", std::string(64, 'g')}, "包摘要无效"},
       }) {
    auto r = parse_helper_args(helper(c.rest));
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  // One leading plus sign is taken, and what follows the digest is ignored.
  auto ok = parse_helper_args(helper({"portable", "/p.tar.gz", "/e", "+42", "7.6.0", kDigest, "ignored"}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->kind, DistributionKind::Portable);
  EXPECT_EQ(ok->pid, 42u);
  EXPECT_EQ(ok->version, "7.6.0");
  EXPECT_EQ(ok->sha256, kDigest);
  EXPECT_EQ(parse_helper_args(helper({"tarball", "p", "e", "4294967295", "v", kDigest}))->pid, 4294967295u);
}

TEST(SelfInstaller, AFailureGoesToTheErrorFileAndStatusOne) {
  TempHome home;
  fs::path error_file = home.root() / "vantrix" / "vantrix-update-error.log";
  fs::create_directories(error_file.parent_path());
  // This text has 29 bytes and the next error 27, so a write that did not truncate would leave a
  // tail and fail the comparison.
  std::ofstream(error_file) << "an earlier, longer error text";

  EXPECT_EQ(run_self_installer(helper({"tarball"})), 1);
  EXPECT_EQ(file_text(error_file), "更新助手缺少包路径");

  // Process 1 is still running, so getting this text instead of the timeout shows that the paths
  // are looked at before the wait.
  EXPECT_EQ(run_self_installer(helper({"tarball", "/no/such", "/no/such", "1", "7.6.0", kDigest})), 1);
  EXPECT_EQ(file_text(error_file), "更新包或当前程序不存在");

  // A package that changed after the launching program checked it is not installed.
  fs::path pkg = home.root() / "pkg.tar.gz";
  std::ofstream(pkg) << "not what was verified";
  EXPECT_EQ(run_self_installer(helper({"portable", pkg.string(), pkg.string(), "0", "7.6.0", kDigest})), 1);
  EXPECT_EQ(file_text(error_file), "更新包在安装前校验失败");

  // The first run's lines are still here after the third run, so the log has to be appended to.
  std::string log = file_text(home.root() / "vantrix" / "vantrix-update-helper.log");
  EXPECT_NE(log.find("] ========= helper 启动 args=[\"/usr/bin/vantrix\", \"--vantrix-update-helper\", \"tarball\"]\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("] 安装失败: 更新助手缺少包路径\n"), std::string::npos);
  EXPECT_NE(log.find("kind=Portable version=7.6.0 elevated="), std::string::npos);
}

// The program's pages can write to the folder the package waits in until the program has
// ended, so the package is checked once nothing else of ours runs.
TEST(SelfInstaller, ThePackageIsCheckedAfterTheProgramHasEnded) {
  TempHome home;
  const fs::path pkg = home.root() / "pkg.tar.gz";
  const fs::path error_file = home.root() / "vantrix" / "vantrix-update-error.log";
  std::ofstream(pkg) << "the verified package";
  const auto digest = file_sha256_hex(pkg);
  ASSERT_TRUE(digest);
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {  // the ending program, whose page swaps the package on its way out
    // Leaves the helper time to reach its wait while the package still matches its digest; a check
    // made before the wait would pass.
    usleep(200 * 1000);
    const int fd = ::open(pkg.c_str(), O_WRONLY | O_TRUNC);
    (void)!::write(fd, "swapped", 7);
    _exit(0);
  }
  // An ended child keeps its process ID until its parent collects it, so without this thread the
  // helper could go on seeing the program as present.
  std::thread reaper([&] { waitpid(program, nullptr, 0); });
  const int status = run_self_installer(
      helper({"portable", pkg.string(), pkg.string(), std::to_string(program), "7.6.0", *digest}));
  reaper.join();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(file_text(error_file), "更新包在安装前校验失败");
}

TEST(SelfInstaller, TheMarkerIsReadOnceAndBlankMeansNone) {
  TempHome home;
  write_post_update_marker(" 7.6.0\n");
  EXPECT_EQ(take_post_update_marker(), "7.6.0");
  EXPECT_EQ(take_post_update_marker(), std::nullopt);
  write_post_update_marker("  \n");
  EXPECT_EQ(take_post_update_marker(), std::nullopt);
}

TEST(SelfInstaller, AProcessThatIsGoneIsNotWaitedFor) {
  EXPECT_EQ(wait_for_process_exit(0), std::nullopt);
  // The test's own process cannot end during the call, so the 200 ms run out.
  EXPECT_EQ(wait_for_process_exit(uint32_t(getpid()), std::chrono::milliseconds(200)),
            std::string("等待主程序退出超时，已取消更新"));
}
