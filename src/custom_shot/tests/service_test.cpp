#include <gtest/gtest.h>

#include <deque>

#include "custom_shot/service.h"
#include "support/log_capture.h"

using namespace custom_shot;
using namespace std::chrono_literals;
using settings::CustomShotPrefs;

namespace {

class FakeHost final : public WindowHost {
 public:
  bool exists = false;
  Status build_error;
  std::deque<bool> visible_answers;  // then `visible_after`
  bool visible_after = false;
  std::optional<geometry::Rect> desktop = geometry::Rect{0, 0, 1920, 1080};
  std::optional<geometry::Rect> monitor = geometry::Rect{0, 0, 1920, 1080};
  std::vector<std::string> calls;
  std::function<void()> on_close;
  std::optional<geometry::Point> moved;

  bool window_exists() override { return exists; }
  Status build_window() override {
    calls.push_back("build");
    if (build_error) return build_error;
    exists = true;
    return kOk;
  }
  Status set_close_handler(std::function<void()> f) override {
    on_close = std::move(f);
    return kOk;
  }
  Status show() override { return note("show"); }
  Status hide() override { return note("hide"); }
  Status focus() override { return note("focus"); }
  Result<bool> visible() override {
    calls.push_back("visible?");
    if (visible_answers.empty()) return visible_after;
    bool v = visible_answers.front();
    visible_answers.pop_front();
    return v;
  }
  Result<geometry::Size> outer_size() override { return geometry::Size{468, 344}; }
  Status move_to(geometry::Point p) override {
    moved = p;
    return note("move");
  }
  Status emit_refresh() override { return note("refresh"); }
  std::optional<geometry::Rect> virtual_desktop() override { return desktop; }
  std::optional<geometry::Rect> monitor_at_cursor() override { return monitor; }

 private:
  Status note(const char* what) {
    calls.push_back(what);
    return kOk;
  }
};

struct Harness {
  FakeHost host;
  std::vector<std::string> order;  // store, sleep <ms>, capture
  std::vector<std::optional<capture::PendingPresetRect>> presets;
  Status capture_answer;
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed;
  std::vector<CustomShotPrefs> stored;
  Service service{host, Deps{
      [this](std::optional<capture::PendingPresetRect> p, Clock::time_point) {
        order.push_back("capture");
        presets.push_back(p);
        return capture_answer;
      },
      [this](std::chrono::milliseconds d) {
        order.push_back("sleep " + std::to_string(d.count()));
        return true;
      },
      [this](std::chrono::milliseconds d, std::function<void()> task) { delayed.emplace_back(d, std::move(task)); },
      [](std::function<void()> task) { task(); },
      [this](const CustomShotPrefs& p) {
        order.push_back("store");
        stored.push_back(p);
        return Status{};
      }}};
};

CustomShotPrefs prefs_with(bool size_on, bool pos_on, bool delay_on, double delay) {
  CustomShotPrefs p;
  p.size_on = size_on;
  p.pos_on = pos_on;
  p.x = -1920;
  p.y = 40;
  p.w = 0;
  p.h = 600;
  p.delay_on = delay_on;
  p.delay_sec = delay;
  return p;
}

}  // namespace

TEST(CustomShotCapture, StoresHidesWaitsTheDelayThenCapturesThePreset) {
  LogCapture log;
  Harness h;
  h.host.exists = true;
  h.host.visible_answers = {true, false};
  EXPECT_FALSE(h.service.capture(prefs_with(true, true, true, 1.5)));
  // The 10 ms pause of the hide wait, then the whole delay, and only then the capture.
  EXPECT_EQ(h.order, (std::vector<std::string>{"store", "sleep 10", "sleep 1500", "capture"}));
  ASSERT_TRUE(h.presets.at(0));
  EXPECT_EQ(h.presets[0]->x, -1920);
  EXPECT_EQ(h.presets[0]->y, 40);
  EXPECT_EQ(h.presets[0]->w, 1u);  // 0 is handed as 1
  EXPECT_EQ(h.presets[0]->h, 600u);
  EXPECT_EQ(h.host.calls.front(), "hide");
  EXPECT_EQ(log.count_containing("[自定义截图] 延迟 1.5s 后抓屏"), 1u);
  EXPECT_EQ(log.count_containing("[自定义截图] 触发抓屏 位置=true (-1920,40) 大小=true 1×600 比例=false16:9 延迟=1.5s"), 1u);
  EXPECT_EQ(log.count_containing("抓屏链路已受理"), 1u);
}

TEST(CustomShotCapture, PresetAndDelayFollowTheSwitches) {
  struct Case {
    bool size_on, pos_on, delay_on;
    double delay;
    bool preset, position;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {false, true, true, 2.0, false, false, {"store", "sleep 2000", "capture"}},
      {true, false, false, 9.0, true, false, {"store", "capture"}},
      {true, true, true, 0.0, true, true, {"store", "capture"}},
      {true, true, true, 0.25, true, true, {"store", "sleep 250", "capture"}},
      {true, true, true, 99.0, true, true, {"store", "sleep 60000", "capture"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size_on << c.pos_on << c.delay_on << " " << c.delay);
    Harness h;  // the window was never made: no hide wait
    EXPECT_FALSE(h.service.capture(prefs_with(c.size_on, c.pos_on, c.delay_on, c.delay)));
    EXPECT_EQ(h.order, c.order);
    ASSERT_EQ(h.presets.size(), 1u);
    EXPECT_EQ(h.presets[0].has_value(), c.preset);
    if (h.presets[0]) {
      EXPECT_EQ(h.presets[0]->x.has_value(), c.position);
    }
    EXPECT_TRUE(h.host.calls.empty());
  }
}

TEST(CustomShotCapture, HideWaitGivesUpAfterTwelveChecks) {
  LogCapture log;
  Harness h;
  h.host.exists = true;
  h.host.visible_after = true;
  EXPECT_FALSE(h.service.capture(prefs_with(true, false, false, 0)));
  EXPECT_EQ(std::count(h.host.calls.begin(), h.host.calls.end(), "visible?"), 12);
  EXPECT_EQ(std::count(h.order.begin(), h.order.end(), "sleep 10"), 12);
  EXPECT_EQ(log.count_containing("等待窗口隐藏超时"), 1u);
  EXPECT_EQ(h.order.back(), "capture");
}

TEST(CustomShotCapture, RefusalBringsTheWindowBackAndAnswersTheText) {
  LogCapture log;
  Harness h;
  h.host.exists = true;
  h.capture_answer = std::string("虚拟桌面尺寸异常");
  EXPECT_EQ(h.service.capture(prefs_with(true, false, false, 0)), Status("虚拟桌面尺寸异常"));
  ASSERT_GE(h.host.calls.size(), 2u);
  EXPECT_EQ(h.host.calls[h.host.calls.size() - 2], "show");
  EXPECT_EQ(h.host.calls.back(), "focus");
  EXPECT_EQ(log.count_containing("[自定义截图] 抓屏失败: 虚拟桌面尺寸异常"), 1u);
}

TEST(CustomShotCapture, RequestIsNormalisedBeforeItIsStored) {
  Harness h;
  auto p = prefs_with(true, true, true, 75);
  p.x = 99999;
  EXPECT_FALSE(h.service.capture(p));
  ASSERT_EQ(h.stored.size(), 1u);
  EXPECT_EQ(h.stored[0].x, 20000);
  EXPECT_DOUBLE_EQ(h.stored[0].delay_sec, 60.0);
  EXPECT_EQ(h.presets.at(0)->x, 20000);
}

TEST(CustomShotWindow, FirstOpeningBuildsHiddenAndFallsBackToShowing) {
  LogCapture log;
  Harness h;
  EXPECT_FALSE(h.service.create_window());
  EXPECT_EQ(h.host.calls, (std::vector<std::string>{"build"}));
  ASSERT_EQ(h.delayed.size(), 1u);
  EXPECT_EQ(h.delayed[0].first, 1500ms);
  h.delayed[0].second();  // the page never said it was ready
  EXPECT_EQ(log.count_containing("[自定义截图] 前端 1500ms 未就绪，兜底显示窗口"), 1u);
  EXPECT_EQ(h.host.calls.back(), "focus");

  // A window that the page showed in time is left alone by the fall-back.
  Harness shown;
  shown.host.visible_after = true;
  EXPECT_FALSE(shown.service.create_window());
  shown.delayed[0].second();
  EXPECT_EQ(shown.host.calls, (std::vector<std::string>{"build", "visible?"}));
}

TEST(CustomShotWindow, ReopeningCentresOnTheMonitorAndRefreshesWithoutBuilding) {
  Harness h;
  h.host.exists = true;
  h.host.monitor = geometry::Rect{-1920, 0, 1920, 1080};
  EXPECT_FALSE(h.service.create_window());
  ASSERT_TRUE(h.host.moved);
  EXPECT_EQ(*h.host.moved, (geometry::Point{-1920 + (1920 - 468) / 2, (1080 - 344) / 2}));
  EXPECT_EQ(h.host.calls, (std::vector<std::string>{"move", "refresh", "show", "focus"}));
  EXPECT_TRUE(h.delayed.empty());
}

TEST(CustomShotWindow, CloseRequestHidesAndBuildFailureIsNamed) {
  Harness h;
  EXPECT_FALSE(h.service.create_window());
  ASSERT_TRUE(h.host.on_close);
  h.host.on_close();
  EXPECT_EQ(h.host.calls.back(), "hide");

  Harness broken;
  broken.host.build_error = std::string("no display");
  EXPECT_EQ(broken.service.create_window(), Status("创建自定义截图窗口失败: no display"));
  LogCapture log;
  broken.service.open_in_background();
  EXPECT_EQ(log.count_containing("[自定义截图] 打开窗口失败: 创建自定义截图窗口失败: no display"), 1u);
}

TEST(CustomShotWindow, CancelStoresTheEditsAndHides) {
  Harness h;
  h.host.exists = true;
  auto p = prefs_with(true, true, false, 0);
  p.w = 50000;
  h.service.cancel(p);
  ASSERT_EQ(h.stored.size(), 1u);
  EXPECT_EQ(h.stored[0].w, 40000u);
  EXPECT_EQ(h.host.calls, (std::vector<std::string>{"hide"}));
}

TEST(CustomShotBounds, AnswersDesktopAndMonitorOrRefusesAnEmptyDesktop) {
  Harness h;
  h.host.desktop = geometry::Rect{-1920, -200, 3840, 1280};
  h.host.monitor = geometry::Rect{-1920, 0, 1920, 1080};
  auto b = h.service.screen_bounds();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->dump(), R"({"origin_x":-1920,"origin_y":-200,"width":3840,"height":1280,"monitor":[-1920,0,1920,1080]})");
  h.host.monitor.reset();
  EXPECT_TRUE((*h.service.screen_bounds())["monitor"].is_null());
  h.host.desktop = geometry::Rect{0, 0, 0, 1080};
  auto bad = h.service.screen_bounds();
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "虚拟桌面尺寸异常");
}
