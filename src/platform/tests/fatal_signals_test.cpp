#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/fatal_signals.h"

namespace {

// Where the child's handler leaves its word; set before the handler is installed.
char g_marker[256];

void record_kind(platform::FatalKind kind, uint64_t) {
  int fd = open(g_marker, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char c = static_cast<char>('0' + static_cast<int>(kind));
  (void)!write(fd, &c, 1);
  close(fd);
}

std::string read_marker() {
  std::ifstream in(g_marker);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process ends abnormally: killed by the signal, or ended by a sanitizer's own
// handler, which the crash is handed on to in the sanitizer build.
bool died(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

class FatalSignals : public testing::TestWithParam<std::pair<int, platform::FatalKind>> {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child runs this again; the environment carries the parent's path.
    std::string var = "VANTRIX_FATAL_MARKER_" + std::to_string(GetParam().first);
    if (!getenv(var.c_str())) {
      std::string path = testing::TempDir() + "fatal-marker-" + std::to_string(getpid()) + "-" +
                         std::to_string(GetParam().first);
      setenv(var.c_str(), path.c_str(), 1);
    }
    snprintf(g_marker, sizeof g_marker, "%s", getenv(var.c_str()));
    unlink(g_marker);
  }
  void TearDown() override { unlink(g_marker); }
};

}  // namespace

TEST_P(FatalSignals, HandlerSeesTheKindAndTheProcessStillDies) {
  const int sig = GetParam().first;
  EXPECT_EXIT(
      {
        if (platform::install_fatal_handler(record_kind)) std::_Exit(0);
        raise(sig);
        std::_Exit(0);  // reached only when the signal was swallowed
      },
      died, "");
  EXPECT_EQ(read_marker(), std::string(1, static_cast<char>('0' + static_cast<int>(GetParam().second))));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FatalSignals,
                         testing::Values(std::pair{SIGSEGV, platform::FatalKind::InvalidMemoryAccess},
                                         std::pair{SIGBUS, platform::FatalKind::InvalidMemoryAccess},
                                         std::pair{SIGILL, platform::FatalKind::IllegalInstruction},
                                         std::pair{SIGFPE, platform::FatalKind::ArithmeticFault},
                                         std::pair{SIGABRT, platform::FatalKind::Abort}));

TEST(FatalSignalsOnce, SecondInstallationFailsAndKeepsTheFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool first_ok = !platform::install_fatal_handler(record_kind);
        auto second = platform::install_fatal_handler(record_kind);
        std::_Exit(first_ok && second && *second == "an exception handler is already installed" ? 3 : 4);
      },
      testing::ExitedWithCode(3), "");
}

namespace {

// Deep enough to run out of stack; the array keeps each frame large and the call non-tail.
int overflow(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;  // never: only keeps the compiler from calling this endless
  return overflow(depth + 1) + frame[0];
}

}  // namespace

TEST(FatalSignalsOnce, AStackOverflowStillReachesTheHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!getenv("VANTRIX_FATAL_MARKER_OVERFLOW")) {
    std::string path = testing::TempDir() + "fatal-marker-" + std::to_string(getpid()) + "-overflow";
    setenv("VANTRIX_FATAL_MARKER_OVERFLOW", path.c_str(), 1);
  }
  snprintf(g_marker, sizeof g_marker, "%s", getenv("VANTRIX_FATAL_MARKER_OVERFLOW"));
  unlink(g_marker);
  EXPECT_EXIT(
      {
        if (platform::install_fatal_handler(record_kind)) std::_Exit(0);
        std::_Exit(overflow(0));
      },
      died, "");
  EXPECT_EQ(read_marker(), "0");
  unlink(g_marker);
}
