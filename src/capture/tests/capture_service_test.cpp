#include "capture/capture_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/log_capture.h"

namespace capture {
namespace {

using nlohmann::json;

struct FakeHost : CaptureHost {
  bool exists = true;
  bool visible = false;
  bool geometry_changes = false;
  Status emit_error;
  WaitEnd mapped_end = WaitEnd::Replied;
  Status mapped_result;
  int mapped_posts = 0;
  int copy_posts = 0;
  int frames_delivered = 0;
  std::vector<std::pair<std::string, std::string>> emits;
  std::vector<std::string> counted;
  std::vector<std::string> failures;
  int successes = 0;
  int reloads = 0;
  std::function<void()> during_show, before_hide, during_hide;
  WaitEnd hide_end = WaitEnd::Replied;

  Status ensure_overlay() override { return kOk; }
  bool overlay_exists() override { return exists; }
  bool overlay_visible() override { return exists && visible; }
  std::optional<uint64_t> overlay_native_id() override { return 77; }
  bool fit_overlay(const geometry::Rect&) override { return geometry_changes; }
  Status emit(const std::string& event, const std::string& payload) override {
    if (emit_error && event == "screenshot-ready") return emit_error;
    emits.emplace_back(event, payload);
    return kOk;
  }
  MainThreadReply<Status> post_shared_mapped(const SharedPost&, std::chrono::milliseconds) override {
    ++mapped_posts;
    return {mapped_end, "", mapped_result, 0.1};
  }
  void deliver_shared_frame(const SharedPost&) override { ++frames_delivered; }
  Status post_shared_copy(uint64_t, uint32_t, uint32_t, std::shared_ptr<const PixelSource>) override {
    ++copy_posts;
    return kOk;
  }
  MainThreadReply<ShowOutcome> show_overlay(std::chrono::milliseconds) override {
    visible = true;
    if (during_show) during_show();
    return {WaitEnd::Replied, "", ShowOutcome{kOk, 1, 2, 3, 6}, 0.5};
  }
  MainThreadReply<HideReply> hide_overlay(std::chrono::milliseconds) override {
    if (before_hide) before_hide();
    if (hide_end != WaitEnd::Replied) return {hide_end, "", {}, 0.1};
    HideOutcome h;
    h.visible_before = visible;
    h.mode = visible ? "dwm-cloak" : "already-hidden";
    visible = false;
    if (during_hide) during_hide();
    return {WaitEnd::Replied, "", HideReply{kOk, h}, 0.1};
  }
  bool detect_ui_element() override { return true; }
  UiaSend send_uia_prepare(std::vector<platform::WindowInfo>, uint64_t, geometry::Point, bool) override {
    return UiaSend::Absent;
  }
  void count_feature_call(const std::string& mode, const std::string& source, const std::string& result, uint32_t w,
                          uint32_t h) override {
    counted.push_back(mode + "/" + source + "/" + result + "/" + std::to_string(w) + "x" + std::to_string(h));
  }
  void count_capture_success() override { ++successes; }
  void report_capture_failure(const std::string& e) override { failures.push_back(e); }
  void spawn(std::function<void()> task) override { task(); }
  void reload_overlay_page() override { ++reloads; }

  std::vector<std::string> event_names() const {
    std::vector<std::string> out;
    for (const auto& [name, payload] : emits) out.push_back(name);
    return out;
  }
  json last_ready() const {
    for (auto it = emits.rbegin(); it != emits.rend(); ++it)
      if (it->first == "screenshot-ready") return json::parse(it->second);
    return nullptr;
  }
};

// A screen whose grab fails.
struct BrokenScreen : platform::ScreenCapture {
  std::unique_ptr<platform::ScreenCapture> inner = platform::null_screen_capture();
  platform::Capabilities capabilities() const override { return {}; }
  std::optional<geometry::Rect> virtual_desktop() override { return inner->virtual_desktop(); }
  std::vector<geometry::Rect> monitors() override { return inner->monitors(); }
  Result<std::shared_ptr<const platform::PixelSegment>> segment_for(uint32_t w, uint32_t h) override {
    return inner->segment_for(w, h);
  }
  Result<platform::Grab> grab(const geometry::Rect&) override { return Error{"X error 8"}; }
  std::vector<platform::WindowInfo> snapshot_windows(std::optional<uint64_t>) override { return {}; }
  std::optional<geometry::Point> cursor_pos() override { return std::nullopt; }
};

platform::NullScreenSetup two_monitors() {
  platform::NullScreenSetup s;
  s.monitors = {{-64, -8, 64, 48}, {0, 0, 96, 64}};
  s.cursor = geometry::Point{10, 20};
  platform::WindowInfo w;
  w.handle = 5;
  w.rect = {-60, 0, 100, 50};
  s.windows = {w};
  return s;
}

class CaptureServiceTest : public ::testing::Test {
 protected:
  Status trigger(const std::string& source = "hotkey") { return service.trigger_capture(source, Clock::now()); }
  size_t count(const std::string& event) const {
    auto names = host.event_names();
    return static_cast<size_t>(std::count(names.begin(), names.end(), event));
  }

  LogCapture log;
  FakeHost host;
  std::unique_ptr<platform::ScreenCapture> screen = platform::null_screen_capture(two_monitors());
  CaptureService service{host, *screen};
};

TEST_F(CaptureServiceTest, ATriggerBeforeThePageIsReadyRunsWhenItReportsReady) {
  ASSERT_EQ(trigger("relaunch"), kOk);
  ASSERT_EQ(trigger("hotkey"), kOk);  // dropped: one is already parked
  EXPECT_TRUE(host.emits.empty());
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Idle);
  service.annotator_ready(12.5);
  ASSERT_EQ(count("screenshot-ready"), 1u);
  EXPECT_EQ(host.last_ready()["capture_id"], 1);
  EXPECT_EQ(service.gate().session().source, "relaunch");
  EXPECT_EQ(log.count_containing("[截图引擎冷启动] 预热完成，继续来源=relaunch 的待执行截图"), 1u);
}

TEST_F(CaptureServiceTest, AnnouncesTheDesktopRelativeToItsOrigin) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  json p = host.last_ready();
  EXPECT_EQ(p["width"], 160);
  EXPECT_EQ(p["height"], 72);
  EXPECT_EQ(p["origin_x"], -64);
  EXPECT_EQ(p["origin_y"], -8);
  EXPECT_EQ(p["cursor_x"], 74);
  EXPECT_EQ(p["cursor_y"], 28);
  EXPECT_EQ(p["active_monitor"], json::parse(R"({"x":64,"y":8,"w":96,"h":64})"));
  EXPECT_EQ(p["windows"], json::parse(R"([{"x":4,"y":8,"w":100,"h":50}])"));
  EXPECT_EQ(p["tiles"].size(), 4u);
  EXPECT_EQ(p["shared_buffer_expected"], true);
  EXPECT_EQ(p["copy_only"], false);
  EXPECT_EQ(host.counted, (std::vector<std::string>{"fullscreen/hotkey/success/160x72"}));
  EXPECT_EQ(host.successes, 1);
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Starting);
  EXPECT_EQ(service.pending_shot()->capture_id, 1u);
}

TEST_F(CaptureServiceTest, ATriggerDuringAnOpenCaptureOpensNoSecondSession) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  ASSERT_EQ(trigger("tray-click"), kOk);  // starting: refused, id 2 used up
  ASSERT_TRUE(service.show_annotator(1).ok());
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Showing);
  EXPECT_FALSE(service.pending_shot().has_value());
  ASSERT_EQ(trigger("tray-menu"), kOk);  // showing and visible: refused, id 3 used up
  EXPECT_EQ(count("screenshot-ready"), 1u);
  EXPECT_EQ(service.gate().session().capture_id, 1u);
  ASSERT_EQ(service.hide_annotator(), kOk);
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Idle);
  ASSERT_EQ(trigger(), kOk);
  EXPECT_EQ(host.last_ready()["capture_id"], 4);
}

TEST_F(CaptureServiceTest, SharedBufferFallbacks) {
  struct Case {
    const char* what;
    bool switched_on;
    bool listener_ready;
    WaitEnd end;
    Status result;
    bool expected;
    size_t unavailable;
    int copies;
    int frames;
  } cases[] = {
      {"mapped", true, true, WaitEnd::Replied, kOk, true, 0, 0, 1},
      {"switched off", false, true, WaitEnd::Replied, kOk, false, 0, 0, 0},
      {"listener not ready", true, false, WaitEnd::Replied, kOk, false, 0, 0, 0},
      {"preparation too slow", true, true, WaitEnd::TimedOut, kOk, false, 1, 0, 0},
      {"preparation failed", true, true, WaitEnd::Replied, "no extension", true, 0, 1, 0},
      {"posting failed", true, true, WaitEnd::PostFailed, kOk, true, 0, 1, 0},
  };
  for (const auto& c : cases) {
    FakeHost h;
    h.mapped_end = c.end;
    h.mapped_result = c.result;
    CaptureService s{h, *screen, CaptureOptions{.shared_buffer = c.switched_on}};
    s.annotator_ready(std::nullopt);
    s.gate().shared_listener_ready.store(c.listener_ready);
    ASSERT_EQ(s.trigger_capture("hotkey", Clock::now()), kOk) << c.what;
    EXPECT_EQ(h.last_ready()["shared_buffer_expected"], c.expected) << c.what;
    auto names = h.event_names();
    EXPECT_EQ(static_cast<size_t>(std::count(names.begin(), names.end(), "screenshot-shared-unavailable")), c.unavailable)
        << c.what;
    EXPECT_EQ(h.copy_posts, c.copies) << c.what;
    EXPECT_EQ(h.frames_delivered, c.frames) << c.what << ": the frame goes to the page after the grab";
    if (c.unavailable) {
      EXPECT_EQ(names.front(), "screenshot-shared-unavailable") << "told before the announcement";
    }
  }
}

TEST_F(CaptureServiceTest, AFailedGrabIsCountedAndEndsTheSession) {
  BrokenScreen broken;
  CaptureService s{host, broken};
  s.annotator_ready(std::nullopt);
  auto err = s.trigger_capture("hotkey", Clock::now());
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(*err, "XShmGetImage 失败: X error 8");
  EXPECT_EQ(host.counted, (std::vector<std::string>{"unknown/hotkey/fail/0x0"}));
  EXPECT_EQ(host.failures, (std::vector<std::string>{*err}));
  EXPECT_EQ(s.gate().session().phase, CapturePhase::Idle);
  // The segment posted before the grab is never filled: the page is told to drop it.
  EXPECT_EQ(host.event_names(), (std::vector<std::string>{"screenshot-shared-unavailable"}));
}

TEST_F(CaptureServiceTest, AFailedAnnouncementEndsTheSessionButKeepsThePendingShot) {
  host.emit_error = "refused";
  service.annotator_ready(std::nullopt);
  EXPECT_EQ(trigger(), "emit 失败: refused");
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Idle);
  EXPECT_TRUE(service.pending_shot().has_value());
  EXPECT_TRUE(host.failures.empty());
}

TEST_F(CaptureServiceTest, AHideThatLosesARaceToANewCaptureLeavesTheNewCaptureAlone) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  ASSERT_TRUE(service.show_annotator(1).ok());
  // While the window is being hidden, a trigger finds it invisible and takes over.
  host.during_hide = [&] { ASSERT_EQ(trigger("hotkey"), kOk); };
  ASSERT_EQ(service.hide_annotator(), kOk);
  auto s = service.gate().session();
  EXPECT_EQ(s.capture_id, 2u);
  EXPECT_EQ(s.phase, CapturePhase::Starting);
  EXPECT_EQ(service.shots().with([](ShotRecord& r) { return r.capture_id; }), 2u);
  EXPECT_EQ(service.serve_tile("capture=2&kind=tile&index=0").status, 200);
  // A late hide naming the replaced capture touches nothing either.
  host.during_hide = nullptr;
  ASSERT_EQ(service.hide_annotator(1), kOk);
  EXPECT_EQ(service.gate().session().capture_id, 2u);
}

TEST_F(CaptureServiceTest, ATriggerWhileTheCaptureIsBeingHiddenRunsOnceItIsHidden) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  ASSERT_TRUE(service.show_annotator(1).ok());
  // The page asked to hide the capture; the window is still in view when the key comes.
  host.before_hide = [&] {
    ASSERT_EQ(trigger("hotkey"), kOk);
    ASSERT_EQ(trigger("tray-click"), kOk);  // one trigger is kept, not every one
    EXPECT_EQ(count("screenshot-ready"), 1u) << "no grab while the old capture is on the screen";
  };
  ASSERT_EQ(service.hide_annotator(1), kOk);
  EXPECT_EQ(count("screenshot-ready"), 2u);
  auto s = service.gate().session();
  EXPECT_EQ(s.capture_id, 2u);
  EXPECT_EQ(s.source, "hotkey");
  EXPECT_EQ(s.phase, CapturePhase::Starting);
  EXPECT_EQ(host.last_ready()["capture_id"], 2);
}

TEST_F(CaptureServiceTest, AFailedHideKeepsTheCaptureAndDropsTheTriggerItHeld) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  ASSERT_TRUE(service.show_annotator(1).ok());
  host.before_hide = [&] { ASSERT_EQ(trigger("hotkey"), kOk); };
  host.hide_end = WaitEnd::TimedOut;
  EXPECT_TRUE(service.hide_annotator(1).has_value());
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Showing);
  ASSERT_EQ(trigger("hotkey"), kOk);  // shown, and no longer finishing: refused
  host.before_hide = nullptr;
  host.hide_end = WaitEnd::Replied;
  ASSERT_EQ(service.hide_annotator(1), kOk);
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Idle);
  EXPECT_EQ(count("screenshot-ready"), 1u);
}

TEST_F(CaptureServiceTest, ShowRefusesCapturesThatANewerOneReplaced) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  EXPECT_EQ(service.show_annotator(0).error(), kSuperseded);
  host.visible = false;
  service.gate().latest_capture_id.store(1);
  host.during_show = [&] { service.gate().latest_capture_id.store(5); };
  EXPECT_EQ(service.show_annotator(1).error(), kSuperseded);
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Starting) << "not marked shown";
  EXPECT_TRUE(service.pending_shot().has_value());
  host.exists = false;
  host.during_show = nullptr;
  service.gate().latest_capture_id.store(1);
  EXPECT_EQ(service.show_annotator(1).error(), "标注窗口不存在");
}

TEST_F(CaptureServiceTest, ThePresentationReportReleasesSharedPixelsOnce) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  ASSERT_TRUE(service.show_annotator(1).ok());
  FrontendCaptureTiming t;
  t.transport = "bmp-fallback";
  service.capture_presented(1, t);
  EXPECT_TRUE(service.shots().with([](ShotRecord& r) { return r.pixels != nullptr; }));
  t.transport = "shared-buffer";
  service.capture_presented(1, t);
  service.capture_presented(1, t);
  service.capture_presented(7, t);
  EXPECT_EQ(log.count_containing("[截图性能汇总] capture_id=1 来源=hotkey "), 3u);
  EXPECT_EQ(log.count_containing("释放 native BGRA 回退源 storage=shared-mapped bytes=46080"), 1u);
  EXPECT_EQ(log.count_containing("释放 native BGRA 回退源 storage=none bytes=0"), 1u);
  EXPECT_EQ(log.count_containing("忽略旧代次的呈现回报 capture_id=7"), 1u);
  EXPECT_EQ(service.serve_tile("capture=1&kind=tile&index=0").status, 410);
}

TEST_F(CaptureServiceTest, TheSummaryClaimsTheCaptureVisibleOnlyWhenThePageSawItsFrames) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  ASSERT_TRUE(service.show_annotator(1).ok());
  struct Case {
    uint32_t timeouts;
    bool window_in_view;
    const char* ends_with;
  } cases[] = {
      {0, true, " rAF超时=0 首帧前抑制mousemove=0 tiles=0 tile_loads=[] viewport=0x0 DPR=0.00 visible=true"},
      {1, true, " rAF超时=1 首帧前抑制mousemove=0 tiles=0 tile_loads=[] viewport=0x0 DPR=0.00 visible=false"},
      {2, true, " rAF超时=2 首帧前抑制mousemove=0 tiles=0 tile_loads=[] viewport=0x0 DPR=0.00 visible=false"},
      {0, false, " rAF超时=0 首帧前抑制mousemove=0 tiles=0 tile_loads=[] viewport=0x0 DPR=0.00 visible=false"},
  };
  for (const Case& c : cases) {
    FrontendCaptureTiming t;
    t.transport = "bmp-fallback";
    t.presentTimeoutCount = c.timeouts;
    host.visible = c.window_in_view;
    size_t before = log.count_containing(c.ends_with);
    service.capture_presented(1, t);
    EXPECT_EQ(log.count_containing(c.ends_with), before + 1) << c.timeouts << " " << c.window_in_view;
  }
}

TEST_F(CaptureServiceTest, APageReloadReannouncesThePendingCaptureAndTellsItToUseTheTiles) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  std::string first = host.emits.back().second;
  service.on_page_load(true, "vantrix://annotator.html");
  EXPECT_FALSE(service.gate().shared_listener_ready.load());
  host.emits.clear();
  service.annotator_ready(3);
  EXPECT_EQ(host.event_names(), (std::vector<std::string>{"screenshot-shared-unavailable", "screenshot-ready"}));
  EXPECT_EQ(host.emits[0].second, "1");
  EXPECT_EQ(host.emits[1].second, first);
  host.emits.clear();
  service.annotator_ready(3);  // taken: nothing to re-announce
  EXPECT_TRUE(host.emits.empty());
}

TEST_F(CaptureServiceTest, TheWatchdogReloadsAPageThatNeverReportsReady) {
  using std::chrono::seconds;
  constexpr auto limit = PageWatchdog::kFirstLimit;
  auto t0 = Clock::now();
  service.on_page_load(true, "vantrix://annotator.html");
  service.watchdog_tick(t0 + limit - seconds(1));
  EXPECT_EQ(host.reloads, 0);
  auto reloaded = t0 + limit + seconds(1);
  service.watchdog_tick(reloaded);
  EXPECT_EQ(host.reloads, 1);
  service.watchdog_tick(reloaded + 2 * limit - seconds(1));
  EXPECT_EQ(host.reloads, 1) << "the next try waits twice as long";
  service.watchdog_tick(reloaded + 2 * limit + seconds(1));
  EXPECT_EQ(host.reloads, 2);
  service.annotator_ready(std::nullopt);
  service.watchdog_tick(t0 + std::chrono::hours(1));
  EXPECT_EQ(host.reloads, 2);
  EXPECT_EQ(log.count_containing("标注页面长时间未报告就绪，重新加载页面"), 2u);
}

TEST_F(CaptureServiceTest, ACustomShotStartsWithItsPlacedSelection) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(service.start_capture(PendingPresetRect{std::nullopt, std::nullopt, 50, 40}, Clock::now(), "custom-shot", false),
            kOk);
  EXPECT_EQ(host.last_ready()["preset_rect"], json::parse(R"({"x":74,"y":28,"w":50,"h":40})"));
  EXPECT_EQ(host.counted, (std::vector<std::string>{"custom_rect/custom-shot/success/160x72"}));
}

}  // namespace
}  // namespace capture
