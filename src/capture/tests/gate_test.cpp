/*
 * Checks the gate that lets one capture session run at a time and parks a trigger until the page
 * is ready. Time and the overlay's visibility are passed in, so the ten second limit is tested
 * without waiting. Results alone do not tell every refusal apart, so the tests also read the
 * session and the log.
 */
#include "capture/gate.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace capture {
namespace {

using namespace std::chrono_literals;

const auto kVisible = [] { return true; };
const auto kHidden = [] { return false; };

// One trigger through the engine check, the id and the gate, as the capture start does it.
struct Trigger {
  uint64_t id;
  bool opened;
};
Trigger fire(CaptureGate& g, const std::string& source, Clock::time_point now,
             const std::function<bool()>& visible = kHidden) {
  // Taken before the gate is asked, so a refused trigger uses up an id too.
  uint64_t id = g.take_capture_id();
  return {id, g.try_open(id, source, now, visible, now)};
}

TEST(CaptureGate, IdsCountEveryAdmittedTriggerEvenWhenRefused) {
  CaptureGate g;
  auto t0 = Clock::now();
  auto first = fire(g, "hotkey", t0);
  EXPECT_EQ(first.id, 1u);
  EXPECT_TRUE(first.opened);
  auto refused = fire(g, "tray-click", t0 + 1s);
  EXPECT_EQ(refused.id, 2u);
  EXPECT_FALSE(refused.opened);
  EXPECT_EQ(g.session().capture_id, 1u);
  EXPECT_EQ(g.session().source, "hotkey");
  g.end(1, "done");
  auto next = fire(g, "command", t0 + 2s);
  EXPECT_EQ(next.id, 3u);
  EXPECT_TRUE(next.opened);
}

TEST(CaptureGate, AStartingSessionBlocksForTenSecondsThenIsTakenOver) {
  LogCapture log;
  CaptureGate g;
  auto t0 = Clock::now();
  ASSERT_TRUE(fire(g, "hotkey", t0).opened);
  // The ten seconds count from the opening, and a refused try does not restart them: 9.9 s is
  // still refused, and exactly 10 s takes over.
  EXPECT_FALSE(fire(g, "hotkey", t0 + 9900ms).opened);
  auto takeover = fire(g, "relaunch", t0 + 10s);
  EXPECT_TRUE(takeover.opened);
  EXPECT_EQ(g.session().capture_id, takeover.id);
  EXPECT_EQ(g.session().phase, CapturePhase::Starting);
  EXPECT_EQ(log.count_containing("上一会话启动超时未显示遮罩(10s)，复位闸门并由来自 relaunch 的新请求接管(旧 capture_id=1)"), 1u);
  EXPECT_EQ(log.count_containing("截图会话正在启动(持续9.9s capture_id=1)，忽略来自 hotkey 的重复触发"), 1u);
}

TEST(CaptureGate, AShowingSessionIsKeptOnlyWhileTheOverlayIsVisible) {
  LogCapture log;
  CaptureGate g;
  auto t0 = Clock::now();
  ASSERT_TRUE(fire(g, "hotkey", t0).opened);
  g.mark_shown(1);
  EXPECT_EQ(g.session().phase, CapturePhase::Showing);
  EXPECT_FALSE(fire(g, "hotkey", t0 + 1h, kVisible).opened);
  // A visibility check that throws counts as not visible, so a broken window cannot block captures
  // for good.
  auto throwing = [] () -> bool { throw std::runtime_error("no window"); };
  auto takeover = fire(g, "hotkey", t0 + 1h, throwing);
  EXPECT_TRUE(takeover.opened);
  EXPECT_EQ(log.count_containing("上一会话标记为已显示但遮罩窗口不可见(疑似 webview 异常)"), 1u);
}

TEST(CaptureGate, EndAndMarkShownActOnlyOnTheCurrentId) {
  LogCapture log;
  CaptureGate g;
  auto t0 = Clock::now();
  ASSERT_TRUE(fire(g, "hotkey", t0).opened);
  g.mark_shown(99);
  EXPECT_EQ(g.session().phase, CapturePhase::Starting);
  g.end(99, "other");
  EXPECT_EQ(g.session().capture_id, 1u);
  // A named id has to match the open session, while nullopt ends whichever one is open.
  g.end(std::nullopt, "any");
  EXPECT_EQ(g.session().phase, CapturePhase::Idle);
  EXPECT_EQ(g.session().capture_id, 0u);
  EXPECT_TRUE(g.session().source.empty());
  size_t lines = log.lines().size();
  g.end(std::nullopt, "idle");  // nothing to end: nothing written
  EXPECT_EQ(log.lines().size(), lines);
}

TEST(CaptureEngine, ParksTheFirstTriggerUntilThePageIsReadyAndDropsTheRest) {
  LogCapture log;
  CaptureGate g;
  auto t0 = Clock::now();
  // False both for the trigger that is parked and for the one that is dropped; the log and what
  // mark_ready hands back tell them apart.
  EXPECT_FALSE(g.admit_or_park({"hotkey", std::nullopt, t0, true}));
  EXPECT_FALSE(g.admit_or_park({"tray-click", std::nullopt, t0 + 1s, false}));
  EXPECT_EQ(log.count_containing("已有更早的待执行截图，忽略来自 tray-click 的重复触发"), 1u);
  EXPECT_FALSE(g.shared_listener_ready.load());
  auto parked = g.mark_ready();
  ASSERT_TRUE(parked.has_value());
  EXPECT_EQ(parked->source, "hotkey");
  EXPECT_EQ(parked->trigger_instant, t0);
  EXPECT_TRUE(parked->copy_only);
  EXPECT_TRUE(g.shared_listener_ready.load());
  EXPECT_TRUE(g.admit_or_park({"hotkey", std::nullopt, t0, false}));
  // The parked trigger is handed over once; keeping it would start the same capture again at the
  // next ready report.
  EXPECT_FALSE(g.mark_ready().has_value());  // a second ready finds nothing parked
  g.mark_not_ready("reload");
  EXPECT_FALSE(g.admit_or_park({"relaunch", std::nullopt, t0, false}));
  EXPECT_EQ(g.mark_ready()->source, "relaunch");
}

}  // namespace
}  // namespace capture
