/*
 * Drives the worker through its public calls against a FakeTree and compares whole JSON answers,
 * so capture id, rectangles and the retryable flag are checked together. The Worker guard starts
 * the thread in its constructor and ends it in its destructor, which leaves the process-wide
 * service empty for the next test. Preparations and queries share one queue, so a query sent after
 * a preparation is judged against that capture.
 */
#include <gtest/gtest.h>

#include <future>

#include "support/log_capture.h"
#include "support/telemetry_probe.h"
#include "telemetry_vps/events.h"
#include "ui_automation/tests/fake_tree.h"
#include "ui_automation/worker.h"

using namespace ui_automation;

namespace {

Query at(uint64_t id, int x, int y) { return Query{id, {x, y}, {0, 0}}; }

// Scoped worker. `setup` runs inside the factory, on the worker thread and before connect(), so it
// can plant windows or a connect error. The destructor blocks until the loop has returned.
struct Worker {
  explicit Worker(std::function<void(FakeTree&)> setup = nullptr) {
    start_worker([setup] {
      auto t = std::make_unique<FakeTree>();
      if (setup) setup(*t);
      return t;
    });
  }
  ~Worker() { stop_worker_for_tests(); }
};

}  // namespace

TEST(UiaWorker, WithoutAWorkerQueriesAnswerEmptyWithTheirOwnCapture) {
  EXPECT_EQ(send(Prepare{}), Status("UIA 工作线程不可用"));
  auto r = query_element(at(9, 1, 1));
  EXPECT_EQ(to_json(r).dump(), R"({"capture_id":9,"rects":[],"retryable":false})");
}

TEST(UiaWorker, StaleQueriesAnswerTheCurrentCaptureEmptyAndFinal) {
  Worker w([](FakeTree& t) { t.windows[1] = std::make_shared<FakeElement>(geometry::Rect{0, 0, 100, 100}); });
  // Before any preparation the worker's capture is 0.
  EXPECT_EQ(to_json(query_element(at(5, 1, 1))).dump(), R"({"capture_id":0,"rects":[],"retryable":false})");
  Prepare p;
  platform::WindowInfo win;
  win.pid = 1;
  win.rect = {0, 0, 100, 100};
  p.windows = {win};
  p.capture_id = 6;
  ASSERT_FALSE(send(p));
  EXPECT_EQ(to_json(query_element(at(5, 1, 1))).dump(), R"({"capture_id":6,"rects":[],"retryable":false})");
  // The capture id matches, so this one reaches the lookup. The window's left edge 0 comes back as
  // 0 - (-5) = 5: rectangles are answered relative to the query's third field.
  EXPECT_EQ(to_json(query_element(Query{6, {10, 10}, {-5, 0}})).dump(),
            R"({"capture_id":6,"rects":[{"x":5,"y":0,"w":100,"h":100}],"retryable":false})");
}

TEST(UiaWorker, WithoutAnAccessibilityBusItSaysSoOnceAndAnswersEmpty) {
  LogCapture log;
  {
    Worker w([](FakeTree& t) { t.connect_error = std::string("无障碍总线不可用"); });
    Prepare p;
    p.capture_id = 2;
    ASSERT_FALSE(send(p));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(to_json(query_element(at(2, 1, 1))).dump(), R"({"capture_id":2,"rects":[],"retryable":false})");
    }
  }
  // The inner scope has ended the worker by now, so its log is complete; three queries still leave
  // one line because the failure is logged before the loop.
  EXPECT_EQ(log.count_containing("[UIA] 初始化失败，元素识别不可用: 无障碍总线不可用"), 1u);
}

TEST(UiaWorker, AFailedSetUpIsReportedOnceTheProgramIsUp) {
  TelemetryProbe probe(true);
  { Worker w([](FakeTree& t) { t.connect_error = std::string("早"); }); }
  EXPECT_TRUE(probe.queued().empty()) << "before the program is up there is nobody to report to";
  telemetry_vps::mark_app_ready();
  { Worker w([](FakeTree& t) { t.connect_error = std::string("无障碍总线不可用"); }); }
  const auto errors = probe.queued("app_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].props, (nlohmann::json{{"kind", "uia_init_fail"}, {"module", "uia"}, {"stage", "init"},
                                             {"message", "无障碍总线不可用"}}));
}

TEST(UiaWorker, AWorkerThatDoesNotAnswerInTimeGivesTheEmptyAnswer) {
  std::promise<void> release;
  auto gate = release.get_future().share();
  Worker w([gate](FakeTree& t) {
    t.windows[1] = std::make_shared<FakeElement>(geometry::Rect{0, 0, 100, 100});
    t.on_call = [gate] { gate.wait(); };  // a program that hangs until released
  });
  Prepare p;
  platform::WindowInfo win;
  win.pid = 1;
  win.rect = {0, 0, 100, 100};
  p.windows = {win};
  p.capture_id = 3;
  p.element_enabled = false;
  ASSERT_FALSE(send(p));
  auto r = query_element(at(3, 10, 10), std::chrono::milliseconds(50));
  EXPECT_EQ(to_json(r).dump(), R"({"capture_id":3,"rects":[],"retryable":false})");
  // Must come before `w` goes out of scope: its destructor waits for the loop, which may still be
  // blocked on the gate.
  release.set_value();
}

TEST(UiaWorker, SecondStartIsANoOp) {
  Worker w;
  int made = 0;
  start_worker([&] {
    ++made;
    return std::make_unique<FakeTree>();
  });
  // Capture 0 matches a worker that has prepared nothing, so this answer comes from the first
  // worker's lookup, not from the stale path.
  EXPECT_EQ(to_json(query_element(at(0, 1, 1))).dump(), R"({"capture_id":0,"rects":[],"retryable":false})");
  EXPECT_EQ(made, 0);
}
