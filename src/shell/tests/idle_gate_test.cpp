/*
 * Checks the gate that holds work back until the overlay is ready and no capture has been open for
 * a given stretch, or gives up at a limit. The probes it asks are set globally and outlast a wait,
 * so each test installs its own first. The early tests use the real clock with short times; the
 * later ones pass a clock from FakeTime, which lets a 60 s wait finish at once and be compared to
 * the millisecond.
 */
#include "shell/idle_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/log_capture.h"

namespace shell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Missing probes count as not ready. The limit is six times the idle time, so running short of
// time is not what keeps the gate shut.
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
  // Atomic because the closer thread writes it while the waiting thread's probe reads it;
  // closed_at needs no such care, being read only after the join.
  std::atomic<bool> open{true};
  set_idle_probes({[] { return true; }, [&] { return open.load(); }});
  Clock::time_point closed_at;
  std::thread closer([&] {
    std::this_thread::sleep_for(300ms);
    // Taken before the capture ends, so the measured gap can't come out shorter than the quiet
    // time the gate saw.
    closed_at = Clock::now();
    open = false;
  });
  EXPECT_TRUE(wait_for_idle_gate("测试", 200ms, 10s));
  const auto opened_at = Clock::now();
  closer.join();
  // The quiet time counts from the end of the capture, not from the start of the wait.
  EXPECT_GE(opened_at - closed_at, 200ms);
  // The probe refers to the local flag and must be gone before the test returns.
  set_idle_probes({});
}

TEST(IdleGate, ACaptureThatNeverEndsKeepsItClosed) {
  set_idle_probes({[] { return true; }, [] { return true; }});
  EXPECT_FALSE(wait_for_idle_gate("测试", 50ms, 300ms));
  set_idle_probes({});
}

// The gate on a clock of its own that moves only when the gate sleeps, with the program idle
// from `idle_from` on (busy before, and busy again from `busy_from`).
struct FakeTime {
  Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
  Clock::time_point t = t0;
  std::chrono::milliseconds idle_from{0};
  std::chrono::milliseconds busy_from = std::chrono::hours(10);
  bool overlay_ready = true;

  // The functions keep a pointer to this object, as the installed probes do, so it must stay in
  // place during the wait.
  GateClock clock() {
    return {[this] { return t; }, [this](std::chrono::milliseconds d) {
              t += d;
              return true;
            }};
  }
  // Idle is the span from idle_from up to but not including busy_from: with 25 s and 33 s, a
  // capture is open at 24 s and again at exactly 33 s.
  void install() {
    set_idle_probes({[this] { return overlay_ready; },
                     [this] { return t - t0 < idle_from || t - t0 >= busy_from; }});
  }
  std::chrono::milliseconds elapsed() const { return std::chrono::duration_cast<std::chrono::milliseconds>(t - t0); }
};

// Each try gets half the limit and counts its quiet time afresh: idle from 25 s opens at 30 + 8 =
// 38 s, not at 33 s.
TEST(IdleGateHalves, OpensOrGivesUpAtTheMomentTheTwoHalvesDecideAndSaysWhy) {
  struct Case {
    const char* what;
    std::chrono::milliseconds idle_from;
    std::chrono::milliseconds busy_from;
    bool overlay_ready;
    bool opens;
    std::chrono::milliseconds at;
    std::vector<std::string> lines;
  } cases[] = {
      {"idle from the start", 0ms, 10h, true, true, 8s,
       {"debug [启动错峰] 测试 满足空闲门槛后启动，尝试=1/2 累计等待=8000.0ms"}},
      {"a capture kept open throughout", 10h, 10h, true, false, 60s,
       {"debug [启动错峰] 测试 空闲门槛未满足，延后重试，尝试=1/2 累计等待=30000.0ms",
        "debug [启动错峰] 测试 空闲门槛持续未满足，最终跳过，尝试=2/2 累计等待=60000.0ms"}},
      {"an overlay that never reports ready", 0ms, 10h, false, false, 60s,
       {"debug [启动错峰] 测试 空闲门槛未满足，延后重试，尝试=1/2 累计等待=30000.0ms",
        "debug [启动错峰] 测试 空闲门槛持续未满足，最终跳过，尝试=2/2 累计等待=60000.0ms"}},
      // Quiet from 25 s: the stretch still running at 30 s starts again there.
      {"a stretch across the half-way point", 25s, 10h, true, true, 38s,
       {"debug [启动错峰] 测试 空闲门槛未满足，延后重试，尝试=1/2 累计等待=30000.0ms",
        "debug [启动错峰] 测试 满足空闲门槛后启动，尝试=2/2 累计等待=38000.0ms"}},
      // Idle from 5 s before the half-way point until 3 s after it: never 8 s in one half.
      {"idle only around the half-way point", 25s, 33s, true, false, 60s,
       {"debug [启动错峰] 测试 空闲门槛未满足，延后重试，尝试=1/2 累计等待=30000.0ms",
        "debug [启动错峰] 测试 空闲门槛持续未满足，最终跳过，尝试=2/2 累计等待=60000.0ms"}},
  };
  for (const auto& c : cases) {
    FakeTime time;
    time.idle_from = c.idle_from;
    time.busy_from = c.busy_from;
    time.overlay_ready = c.overlay_ready;
    time.install();
    LogCapture log;
    EXPECT_EQ(wait_for_idle_gate("测试", 8s, 60s, time.clock()), c.opens) << c.what;
    // Elapsed time is the sum of the gate's sleeps, so a last sleep that overshoots the deadline
    // fails here.
    EXPECT_EQ(time.elapsed(), c.at) << c.what;
    std::vector<std::string> lines;
    // For a line of nothing but line ends, npos + 1 wraps to 0 and leaves an empty string.
    for (auto l : log.lines()) lines.push_back(l.substr(0, l.find_last_not_of("\r\n") + 1));
    EXPECT_EQ(lines, c.lines) << c.what;
  }
  set_idle_probes({});
}

// Half of 45 s is 22.5 s, which halving in whole seconds would cut to 22 s.
TEST(IdleGateHalves, AnOddLimitGivesEachHalfItsHalfSecond) {
  FakeTime time;
  time.idle_from = 10h;
  time.install();
  LogCapture log;
  EXPECT_FALSE(wait_for_idle_gate("设置窗口预热", 4s, 45s, time.clock()));
  EXPECT_EQ(log.count_containing("延后重试，尝试=1/2 累计等待=22500.0ms"), 1u);
  EXPECT_EQ(time.elapsed(), 45s);
  set_idle_probes({});
}

}  // namespace
}  // namespace shell
