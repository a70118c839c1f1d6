#include "shell/idle_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace shell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(IdleGate, GivesUpWhileTheOverlayNeverReportsReady) {
  set_idle_probes({});
  EXPECT_FALSE(wait_for_idle_gate("测试", 50ms, 300ms));
  set_idle_probes({[] { return false; }, [] { return false; }});
  EXPECT_FALSE(wait_for_idle_gate("测试", 50ms, 300ms));
}

TEST(IdleGate, OpensAfterTheIdleTimeWithNoCapture) {
  set_idle_probes({[] { return true; }, [] { return false; }});
  EXPECT_TRUE(wait_for_idle_gate("测试", 100ms, 10s));
}

TEST(IdleGate, ACaptureRestartsTheIdleTime) {
  std::atomic<bool> open{true};
  set_idle_probes({[] { return true; }, [&] { return open.load(); }});
  Clock::time_point closed_at;
  std::thread closer([&] {
    std::this_thread::sleep_for(300ms);
    closed_at = Clock::now();
    open = false;
  });
  EXPECT_TRUE(wait_for_idle_gate("测试", 200ms, 10s));
  const auto opened_at = Clock::now();
  closer.join();
  // The quiet time counts from the end of the capture, not from the start of the wait.
  EXPECT_GE(opened_at - closed_at, 200ms);
  set_idle_probes({});
}

TEST(IdleGate, ACaptureThatNeverEndsKeepsItClosed) {
  set_idle_probes({[] { return true; }, [] { return true; }});
  EXPECT_FALSE(wait_for_idle_gate("测试", 50ms, 300ms));
  set_idle_probes({});
}

}  // namespace
}  // namespace shell
