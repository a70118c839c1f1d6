#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/telemetry_probe.h"
#include "telemetry_vps/events.h"
#include "ui_automation/lookup.h"
#include "ui_automation/tests/fake_tree.h"

using namespace ui_automation;
using geometry::Rect;

namespace {

platform::WindowInfo window(uint32_t pid, uint64_t handle, Rect r) {
  platform::WindowInfo w;
  w.pid = pid;
  w.handle = handle;
  w.rect = r;
  w.class_name = "app";
  w.title = "title";
  return w;
}

// A 400 × 300 window at (100, 50): a panel filling it, a toolbar pane with a button, and a
// field reaching beyond the window's right edge.
struct Desk {
  FakeTree tree;
  std::shared_ptr<FakeElement> frame, panel, pane, button, field;
  Clock::time_point clock{};
  ElementLookup lookup{tree, [this] { return clock; }};
  Desk() {
    frame = std::make_shared<FakeElement>(Rect{100, 50, 400, 300});
    panel = frame->add({100, 50, 400, 300});
    pane = panel->add({110, 60, 200, 50});
    button = pane->add({120, 70, 60, 30});
    field = panel->add({300, 200, 400, 20});
    tree.windows[7] = frame;
    Prepare p;
    p.windows = {window(7, 0x70, {100, 50, 400, 300}), window(8, 0x80, {0, 0, 1000, 800})};
    p.capture_id = 3;
    p.cursor = {0, 0};
    lookup.prepare(p);
  }
  UiElementQueryResult at(int x, int y, geometry::Point origin = {0, 0}) { return lookup.query({3, {x, y}, origin}); }
};

}  // namespace

TEST(ElementLookup, AnswersTheGrowingNestUnderThePoint) {
  Desk d;
  auto r = d.at(130, 80, {-20, 10});
  EXPECT_EQ(r.capture_id, 3u);
  EXPECT_FALSE(r.retryable);
  // Button, pane, window; the panel equals the window and is answered once, as the window.
  ASSERT_EQ(r.rects.size(), 3u);
  EXPECT_EQ(r.rects[0], (Rect{140, 60, 60, 30}));
  EXPECT_EQ(r.rects[1], (Rect{130, 50, 200, 50}));
  EXPECT_EQ(r.rects[2], (Rect{120, 40, 400, 300}));
}

// A toolkit that gives its window element the client area only, below a 30 pixel title bar.
TEST(ElementLookup, TheWindowElementStandsForTheWholeFrame) {
  FakeTree tree;
  auto client = std::make_shared<FakeElement>(Rect{100, 80, 400, 300});
  client->add({120, 90, 60, 30});
  tree.windows[7] = client;
  ElementLookup lookup(tree);
  Prepare p;
  p.windows = {window(7, 0x70, {100, 50, 400, 330})};
  p.capture_id = 3;
  lookup.prepare(p);
  const struct {
    geometry::Point at;
    std::vector<Rect> want;
  } cases[] = {
      {{300, 60}, {{100, 50, 400, 330}}},                      // on the title bar
      {{130, 100}, {{120, 90, 60, 30}, {100, 50, 400, 330}}},  // on the button
      {{300, 200}, {{100, 50, 400, 330}}},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup.query({3, c.at, {0, 0}}).rects, c.want) << c.at.x << "," << c.at.y;
}

TEST(ElementLookup, ClipsToTheWindowAndFallsBackToWindows) {
  Desk d;
  auto field = d.at(450, 205);
  ASSERT_EQ(field.rects.size(), 2u);
  EXPECT_EQ(field.rects[0], (Rect{300, 200, 200, 20}));  // clipped at the window's right edge
  // A window whose program exposes nothing is answered whole; no window, nothing.
  auto bare = d.at(800, 700);
  ASSERT_EQ(bare.rects.size(), 1u);
  EXPECT_EQ(bare.rects[0], (Rect{0, 0, 1000, 800}));
  EXPECT_FALSE(bare.retryable);
  auto none = d.at(1500, 900);
  EXPECT_TRUE(none.rects.empty());
  EXPECT_FALSE(none.retryable);
}

TEST(ElementLookup, ReusesTheChainWithinTheSameWindow) {
  Desk d;
  d.at(130, 80);
  const int before = d.tree.calls;
  auto again = d.at(150, 90);  // still on the button: one question below it, nothing above
  EXPECT_EQ(again.rects.size(), 3u);
  EXPECT_EQ(d.tree.calls - before, 1);
  EXPECT_EQ(d.lookup.stats().queries, 2u);
  EXPECT_EQ(d.lookup.stats().cache_reuse, 1u);  // the second query fetched no window element
}

TEST(ElementLookup, AWindowItsProgramDidNotKnowYetIsAskedForAgainAfterAPause) {
  Desk d;
  auto frame = d.tree.windows[7];
  d.tree.windows.erase(7);  // the program has not registered its window yet
  EXPECT_EQ(d.at(130, 80).rects, (std::vector<Rect>{{100, 50, 400, 300}}));
  d.tree.windows[7] = frame;
  d.clock += kAskAgainForWindow / 2;
  const int before = d.tree.calls;
  EXPECT_EQ(d.at(131, 80).rects.size(), 1u) << "not asked again at every move";
  EXPECT_EQ(d.tree.calls, before);
  d.clock += kAskAgainForWindow;
  auto r = d.at(132, 80);
  ASSERT_EQ(r.rects.size(), 3u);
  EXPECT_EQ(r.rects[0], (Rect{120, 70, 60, 30}));
  // Once known, the window's element is kept for the capture.
  d.clock += 2 * kAskAgainForWindow;
  const int known = d.tree.calls;
  d.at(133, 80);
  EXPECT_EQ(d.tree.calls - known, 1) << "only the question below the button";
}

TEST(ElementLookup, ProgramThatStopsAnsweringIsNotAskedAgainThisCapture) {
  Desk d;
  Prepare p;  // the warm-up fetches the window's element while the program answers
  p.windows = {window(7, 0x70, {100, 50, 400, 300})};
  p.capture_id = 3;
  p.cursor = {130, 80};
  d.lookup.prepare(p);
  d.tree.hung = {7};
  d.tree.on_call = [&] { d.clock += std::chrono::milliseconds(250); };
  auto first = d.at(130, 80);
  ASSERT_EQ(first.rects.size(), 1u);  // the whole window, to be asked again
  EXPECT_TRUE(first.retryable);
  auto second = d.at(131, 80);  // the second call that runs into the limit
  ASSERT_EQ(second.rects.size(), 1u);
  const int calls = d.tree.calls;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.at(130 + i, 80).rects.size(), 1u);
  EXPECT_EQ(d.tree.calls, calls);
}

TEST(ElementLookup, AProgramThatOnlyHesitatesNowAndThenKeepsItsElements) {
  Desk d;
  Prepare p;
  p.windows = {window(7, 0x70, {100, 50, 400, 300})};
  p.capture_id = 3;
  p.cursor = {130, 80};
  d.lookup.prepare(p);
  for (int round = 0; round < 3; ++round) {
    d.tree.hung = {7};
    d.at(130, 80);  // one overrun (answered from what is known)
    d.tree.hung.clear();
    const int calls = d.tree.calls;
    EXPECT_EQ(d.at(450, 205).rects.size(), 2u) << round;  // the next question is still asked
    EXPECT_GT(d.tree.calls, calls) << round;
  }
}

TEST(ElementLookup, ProgramWhoseWindowElementTimesOutIsAnsweredWhole) {
  Desk d;
  d.tree.hung = {7};
  LogCapture log;
  auto first = d.at(130, 80);
  ASSERT_EQ(first.rects.size(), 1u);  // the whole window
  const int calls = d.tree.calls;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.at(130 + i, 80).rects.size(), 1u);
  EXPECT_EQ(d.tree.calls, calls);
  EXPECT_EQ(log.count_containing("根获取失败，退化整窗"), 1u);

  // The next capture asks again.
  d.tree.hung.clear();
  Prepare p;
  p.windows = {window(7, 0x70, {100, 50, 400, 300})};
  p.capture_id = 4;
  d.lookup.prepare(p);
  EXPECT_EQ(d.lookup.query({4, {130, 80}, {0, 0}}).rects.size(), 3u);
}

TEST(ElementLookup, SlowDescentStopsAtTheBudgetAndAsksAgain) {
  Desk d;
  d.tree.on_call = [&] { d.clock += std::chrono::milliseconds(50); };
  auto r = d.at(130, 80);
  // Root fetch (50 ms) and one level (100 ms): the budget ends the walk below the panel.
  EXPECT_FALSE(r.retryable);  // the panel was found below the window's element
  EXPECT_EQ(d.lookup.stats().budget_exceeded, 1u);

  Desk slow;
  slow.tree.on_call = [&] { slow.clock += std::chrono::milliseconds(90); };
  auto nothing = slow.at(130, 80);  // the root fetch alone spends the budget
  EXPECT_TRUE(nothing.retryable);
  ASSERT_EQ(nothing.rects.size(), 1u);
}

TEST(ElementLookup, PrepareClosesTheFinishedCaptureOnlyWhenItHadQueries) {
  Desk d;
  LogCapture log;
  Prepare p;
  p.capture_id = 4;
  d.lookup.prepare(p);
  EXPECT_EQ(log.count_containing("queries="), 0u);
  d.lookup.query({4, {1, 1}, {0, 0}});
  p.capture_id = 5;
  d.lookup.prepare(p);
  EXPECT_EQ(log.count_containing("[UIA][timing] capture=4 queries=1"), 1u);
  EXPECT_EQ(log.count_containing("prepare capture=5 windows=0 target=None element_enabled=true warmed=false"), 1u);
}

TEST(ProbeStats, PercentilesFollowTheRankRule) {
  ProbeStats three;
  for (uint32_t v : {40u, 5u, 9u}) three.add(v);
  EXPECT_EQ(three.percentile(50), 9u);
  EXPECT_EQ(three.percentile(90), 40u);
  EXPECT_EQ(three.percentile(99), 40u);
  ProbeStats ten;
  for (uint32_t v = 10; v >= 1; --v) ten.add(v);
  EXPECT_EQ(ten.percentile(50), 5u);
  EXPECT_EQ(ten.percentile(90), 9u);
  EXPECT_EQ(ten.percentile(99), 10u);
  ProbeStats one;
  one.add(7);
  EXPECT_EQ(one.percentile(50), 7u);
  EXPECT_EQ(ProbeStats{}.percentile(90), 0u);
  ProbeStats huge;
  huge.add(uint64_t{1} << 40);
  EXPECT_EQ(huge.samples[0], 4294967295u);
}

TEST(ElementLookup, AClosedCaptureGoesOutAsOnePerformanceSampleADayWithConsent) {
  TelemetryProbe probe(true);
  Desk d;
  auto close_one = [&d](uint64_t capture) {
    d.lookup.query({3, {130, 80}, {0, 0}});
    Prepare p;
    p.capture_id = capture;
    d.lookup.prepare(p);
    d.lookup.query({capture, {1, 1}, {0, 0}});
  };
  close_one(4);
  EXPECT_TRUE(probe.queued("perf_sample").empty()) << "nothing before the program is up";
  telemetry_vps::mark_app_ready();
  Prepare p;
  p.capture_id = 5;
  d.lookup.prepare(p);  // closes capture 4
  p.capture_id = 6;
  d.lookup.query({5, {1, 1}, {0, 0}});
  d.lookup.prepare(p);  // closes capture 5: the same day
  const auto samples = probe.queued("perf_sample");
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].props["metric"], "uia_probe_ms");
  EXPECT_EQ(samples[0].props["sample_n"], 1);
  for (const char* key : {"p50", "p90", "p99", "max_val", "timeout_n", "cache_reused"}) {
    EXPECT_TRUE(samples[0].props[key].is_number()) << key;
  }
}

TEST(ElementLookup, NoPerformanceSampleWithoutConsent) {
  TelemetryProbe probe(false);
  telemetry_vps::mark_app_ready();
  Desk d;
  d.lookup.query({3, {130, 80}, {0, 0}});
  Prepare p;
  p.capture_id = 4;
  d.lookup.prepare(p);
  EXPECT_TRUE(probe.queued().empty());
  EXPECT_EQ(telemetry_vps::lock_state()->last_perf_sample_date, "") << "the day is still open";
}

TEST(ProbeStats, PerformanceSampleProperties) {
  ProbeStats s;
  for (uint32_t v : {40u, 5u, 9u}) s.add(v);
  s.queries = 3;
  s.max_ms = uint64_t{1} << 40;
  s.budget_exceeded = 1;
  s.cache_reuse = 2;
  EXPECT_EQ(s.perf_sample(), (nlohmann::json{{"metric", "uia_probe_ms"}, {"sample_n", 3}, {"p50", 9}, {"p90", 40},
                                             {"p99", 40}, {"max_val", 4294967295u}, {"timeout_n", 1},
                                             {"cache_reused", 2}}));
}
