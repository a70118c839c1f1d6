// The AT-SPI tree against a real GTK window in this test's own D-Bus session and Xvfb.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/accessibility.h"
#include "ui_automation/lookup.h"
#include "ui_automation/worker.h"

extern char** environ;

using namespace ui_automation;
using namespace std::chrono_literals;
using geometry::Rect;

namespace {

const Rect kWindow{0, 0, 900, 700};
const Rect kButton{100, 100, 120, 40};

// The test window as a child process, ready once it printed "ready".
class TestWindow {
 public:
  TestWindow() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    char* argv[] = {const_cast<char*>(A11Y_WINDOW), nullptr};
    if (posix_spawn(&pid_, A11Y_WINDOW, &fa, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[64] = {};
    ready_ = out && std::fgets(line, sizeof line, out) && std::string(line) == "ready\n";
    if (out) std::fclose(out);
  }
  ~TestWindow() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return ready_; }
  uint32_t pid() const { return static_cast<uint32_t>(pid_); }

 private:
  pid_t pid_ = 0;
  bool ready_ = false;
};

platform::WindowInfo window_of(const TestWindow& w) {
  platform::WindowInfo info;
  info.pid = w.pid();
  info.handle = 0x42;
  info.rect = kWindow;
  info.title = "vantrix-a11y-window";
  return info;
}

// The registry learns of a new program a moment after it starts.
bool wait_until_listed(platform::AccessibilityTree& tree, const TestWindow& w) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    tree.forget_programs();
    if (tree.window_element(w.pid(), kWindow).element) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

}  // namespace

TEST(AtspiTree, FindsTheButtonUnderThePoint) {
  TestWindow w;
  ASSERT_TRUE(w.ready());
  auto tree = platform::open_accessibility_tree(kCallLimit);
  ASSERT_FALSE(tree->connect());
  ASSERT_TRUE(wait_until_listed(*tree, w));

  ElementLookup lookup(*tree);
  Prepare p;
  p.windows = {window_of(w)};
  p.capture_id = 1;
  p.cursor = {160, 120};
  lookup.prepare(p);
  auto r = lookup.query({1, {160, 120}, {0, 0}});
  ASSERT_GE(r.rects.size(), 2u);
  EXPECT_EQ(r.rects.front(), kButton);
  EXPECT_EQ(r.rects.back(), kWindow);
  EXPECT_FALSE(r.retryable);

  // Beside the button only the window (and any pane between) is answered.
  auto beside = lookup.query({1, {600, 150}, {0, 0}});
  ASSERT_FALSE(beside.rects.empty());
  EXPECT_NE(beside.rects.front(), kButton);
  EXPECT_EQ(beside.rects.back(), kWindow);
}

// A program that starts as a capture begins registers after the capture listed the programs;
// its window is found once it has, without a new capture.
TEST(AtspiTree, AProgramThatRegistersAfterTheListingIsFoundLater) {
  auto tree = platform::open_accessibility_tree(kCallLimit);
  ASSERT_FALSE(tree->connect());
  tree->forget_programs();
  EXPECT_FALSE(tree->window_element(0, kWindow).element);  // the programs are listed now
  TestWindow w;
  ASSERT_TRUE(w.ready());
  auto other = platform::open_accessibility_tree(kCallLimit);
  ASSERT_FALSE(other->connect());
  ASSERT_TRUE(wait_until_listed(*other, w));
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  bool found = false;
  while (!found && std::chrono::steady_clock::now() < deadline) {
    found = tree->window_element(w.pid(), kWindow).element != nullptr;
    if (!found) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(found);
}

TEST(AtspiTree, ProgramThatStopsAnsweringRunsIntoTheLimitOnce) {
  TestWindow w;
  ASSERT_TRUE(w.ready());
  auto tree = platform::open_accessibility_tree(kCallLimit);
  ASSERT_FALSE(tree->connect());
  ASSERT_TRUE(wait_until_listed(*tree, w));
  auto root = tree->window_element(w.pid(), kWindow).element;
  ASSERT_TRUE(root);

  kill(static_cast<pid_t>(w.pid()), SIGSTOP);
  auto hung = tree->child_at(*root, {160, 120});
  EXPECT_TRUE(hung.error);
  EXPECT_TRUE(hung.timed_out);

  // Through the lookup: the window alone, and the program is not asked again.
  ElementLookup lookup(*tree);
  Prepare p;
  p.windows = {window_of(w)};
  p.capture_id = 2;
  lookup.prepare(p);
  for (int i = 0; i < 3; ++i) {
    auto r = lookup.query({2, {160 + i, 120}, {0, 0}});
    ASSERT_EQ(r.rects.size(), 1u);
    EXPECT_EQ(r.rects[0], kWindow);
  }
}

TEST(AtspiTree, WithoutAnAccessibilityBusConnectSaysWhy) {
  const std::string saved = getenv("DBUS_SESSION_BUS_ADDRESS") ? getenv("DBUS_SESSION_BUS_ADDRESS") : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrix-bus", 1);
  unsetenv("AT_SPI_BUS_ADDRESS");
  auto tree = platform::open_accessibility_tree(kCallLimit);
  auto err = tree->connect();
  setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("会话总线"), std::string::npos) << *err;
}
