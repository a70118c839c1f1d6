/*
 * Drives a CaptureService against a scripted host and scripted screens, with no real window, page
 * or grab behind them. A test triggers a capture, plays the page by calling annotator_ready,
 * show_annotator, capture_presented and hide_annotator, and reads the outcome from the recorded
 * events, the gate's session and the log. annotator_ready has to come first, since a trigger
 * before it is only parked. Hooks in the host call back into the service in the middle of a show
 * or hide, which plays races on one thread.
 */
#include "capture/capture_service.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/log_capture.h"

namespace capture {
namespace {

using nlohmann::json;

// The service's window and page side, played by plain fields. A test sets the replies it wants
// (`mapped_end`, `hide_end`, `emit_error`) before it calls the service and reads the recorded
// lists and counters afterwards. A Status is empty on success and holds the message on failure, so
// the default-built ones here mean that the step succeeds.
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
  // Run inside the fake's show and hide, on the caller's stack, so a test can put a second trigger
  // at an exact point: `before_hide` while the overlay is still in view, `during_hide` once it no
  // longer is. An empty hook is skipped.
  std::function<void()> during_show, before_hide, during_hide;
  std::vector<bool> shown_beneath;
  WaitEnd hide_end = WaitEnd::Replied;

  Status ensure_overlay() override { return kOk; }
  bool overlay_exists() override { return exists; }
  bool overlay_visible() override { return exists && visible; }
  std::optional<uint64_t> overlay_native_id() override { return 77; }
  bool fit_overlay(const geometry::Rect&) override { return geometry_changes; }
  Status emit(const std::string& event, const std::string& payload) override {
    // Only the announcement can be made to fail, and a failed one is not recorded. Other events
    // still get through.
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
  MainThreadReply<ShowOutcome> show_overlay(std::chrono::milliseconds, bool beneath) override {
    shown_beneath.push_back(beneath);
    visible = true;
    // Runs after `visible` is set, so what the hook does falls between the window coming up and
    // the service seeing the reply.
    if (during_show) during_show();
    return {WaitEnd::Replied, "", ShowOutcome{kOk, 1, 2, 3, 6}, 0.5};
  }
  MainThreadReply<HideReply> hide_overlay(std::chrono::milliseconds) override {
    if (before_hide) before_hide();
    // A hide without a reply returns before `visible` is cleared: the overlay still counts as on
    // the screen, although `before_hide` has already run.
    if (hide_end != WaitEnd::Replied) return {hide_end, "", {}, 0.1};
    HideOutcome h;
    h.visible_before = visible;
    h.mode = visible ? "dwm-cloak" : "already-hidden";
    visible = false;
    if (during_hide) during_hide();
    return {WaitEnd::Replied, "", HideReply{kOk, h}, 0.1};
  }
  std::vector<std::function<void()>> paints;  // what waits for the overlay's next paint
  bool paint_at_once = true;
  void after_overlay_paint(std::function<void()> then, std::chrono::milliseconds) override {
    // By default `then` runs before this returns. With `paint_at_once` off, the test runs the
    // stored steps itself and can look at the screen between them.
    if (paint_at_once) return then();
    paints.push_back(std::move(then));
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
  // Runs the task before returning, so a test can check its effect right after the call without
  // waiting.
  void spawn(std::function<void()> task) override { task(); }
  void reload_overlay_page() override { ++reloads; }

  std::vector<std::string> event_names() const {
    std::vector<std::string> out;
    for (const auto& [name, payload] : emits) out.push_back(name);
    return out;
  }
  json last_ready() const {
    // Searched from the back, so after several captures this finds the newest announcement. With
    // none the result is JSON null, and a field looked up in it fails the comparison instead of
    // ending the test run.
    for (auto it = emits.rbegin(); it != emits.rend(); ++it)
      if (it->first == "screenshot-ready") return json::parse(it->second);
    return nullptr;
  }
};

// A screen that hands everything to a null one; the cases below change what they test.
struct ForwardingScreen : platform::ScreenCapture {
  std::unique_ptr<platform::ScreenCapture> inner;
  // Owns the null screen it forwards to. A derived screen overrides only the calls its test is
  // about, and can inherit this constructor to take a desktop layout.
  explicit ForwardingScreen(platform::NullScreenSetup setup = {}) : inner(platform::null_screen_capture(std::move(setup))) {}
  platform::Capabilities capabilities() const override { return inner->capabilities(); }
  std::optional<geometry::Rect> virtual_desktop() override { return inner->virtual_desktop(); }
  std::vector<geometry::Rect> monitors() override { return inner->monitors(); }
  Result<std::shared_ptr<const platform::PixelSegment>> segment_for(uint32_t w, uint32_t h) override {
    return inner->segment_for(w, h);
  }
  Status warm_segment(uint32_t w, uint32_t h) override { return inner->warm_segment(w, h); }
  Result<platform::Grab> grab(const geometry::Rect& r) override { return inner->grab(r); }
  std::vector<platform::WindowInfo> snapshot_windows(std::optional<uint64_t> e) override {
    return inner->snapshot_windows(e);
  }
  std::optional<geometry::Point> cursor_pos() override { return inner->cursor_pos(); }
  Status freeze(const geometry::Rect& r) override { return inner->freeze(r); }
  void thaw(std::optional<uint64_t> raise) override { inner->thaw(raise); }
  bool frozen() const override { return inner->frozen(); }
};

// A screen whose grab fails.
struct BrokenScreen : ForwardingScreen {
  platform::Capabilities capabilities() const override { return {}; }
  Result<platform::Grab> grab(const geometry::Rect&) override { return Error{"X error 8"}; }
  std::vector<platform::WindowInfo> snapshot_windows(std::optional<uint64_t>) override { return {}; }
  std::optional<geometry::Point> cursor_pos() override { return std::nullopt; }
};

// A screen that can show its grab as a frozen desktop, and records what it was asked.
struct FreezingScreen : ForwardingScreen {
  bool refuse = false;
  bool is_frozen = false;
  std::vector<std::string> calls;  // "freeze WxH", "thaw", "thaw raising N"

  using ForwardingScreen::ForwardingScreen;
  // Keeps the null screen's capabilities and adds the frozen desktop, so that the service asks for
  // a freeze.
  platform::Capabilities capabilities() const override {
    auto c = inner->capabilities();
    c.frozen_desktop = true;
    return c;
  }
  Status freeze(const geometry::Rect& r) override {
    // Noted before the refusal, so a refused freeze is in `calls` too, while `is_frozen` stays
    // false.
    calls.push_back("freeze " + std::to_string(r.width) + "x" + std::to_string(r.height));
    if (refuse) return std::string("refused");
    is_frozen = true;
    return kOk;
  }
  void thaw(std::optional<uint64_t> raise) override {
    // Noted even when nothing is frozen, so a needless thaw shows in the length or the last entry
    // of `calls`.
    calls.push_back(raise ? "thaw raising " + std::to_string(*raise) : "thaw");
    is_frozen = false;
  }
  bool frozen() const override { return is_frozen; }
};

// The monitors span x from -64 to 96 and y from -8 to 64: a desktop of 160x72 whose top left is
// not at zero. Positions sent to the page are moved by 64 and 8, so the cursor at 10,20 becomes
// 74,28, and leaving the origin out would change the numbers the tests expect.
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
  // Gives kOk also when the trigger was parked, dropped or refused, so a test has to look at the
  // events or the session to learn whether a capture began.
  Status trigger(const std::string& source = "hotkey") { return service.trigger_capture(source, Clock::now()); }
  size_t count(const std::string& event) const {
    auto names = host.event_names();
    return static_cast<size_t>(std::count(names.begin(), names.end(), event));
  }

  // The order matters: members are built from the top and destroyed from the bottom. `service`
  // works on `host` and `screen` and so comes last, and the log is in place before anything can
  // write to it.
  LogCapture log;
  FakeHost host;
  std::unique_ptr<platform::ScreenCapture> screen = platform::null_screen_capture(two_monitors());
  CaptureService service{host, *screen};
};

// Neither parking nor dropping uses up an id: two triggers come in before the page is ready, yet
// the capture that runs afterwards is number 1.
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
  // The monitor under the cursor: 10,20 lies in the one at 0,0, which is at 64,8 when measured
  // from the desktop's top left.
  EXPECT_EQ(p["active_monitor"], json::parse(R"({"x":64,"y":8,"w":96,"h":64})"));
  // The window at -60,0 moves to -60 + 64 = 4 and 0 + 8 = 8; its size stays.
  EXPECT_EQ(p["windows"], json::parse(R"([{"x":4,"y":8,"w":100,"h":50}])"));
  EXPECT_EQ(p["tiles"].size(), 4u);
  EXPECT_EQ(p["shared_buffer_expected"], true);
  EXPECT_EQ(p["copy_only"], false);
  EXPECT_EQ(host.counted, (std::vector<std::string>{"fullscreen/hotkey/success/160x72"}));
  EXPECT_EQ(host.successes, 1);
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Starting);
  EXPECT_EQ(service.pending_shot()->capture_id, 1u);
}

// What keeps the session changes on the way: at first that it is starting, then that it is shown
// with its overlay in view. Both refusals take an id, so the next capture to open is 4.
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

// `expected` is what the announcement promises the page. A preparation that times out withdraws
// the promise, and the page is told so. One that fails or cannot be posted keeps it, because the
// pixels then go out through post_shared_copy: one copy and no delivered frame. With the switch
// off or no listener, there is neither a notice nor a copy.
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
    // Has to follow annotator_ready, which turns the flag on itself and would undo the row that
    // needs it off.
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

// The grab comes after the shared post, so its failure has to clean up more than the session. The
// failure is counted with mode "unknown" and size 0x0, and the host gets the same text that the
// trigger returns: the screen's message with the failed call named before it.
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

// Unlike a failed grab, this failure comes when the pixels are already there. The session goes
// back to Idle so that it blocks nothing, the shot stays pending, and report_capture_failure is
// not called.
TEST_F(CaptureServiceTest, AFailedAnnouncementEndsTheSessionButKeepsThePendingShot) {
  host.emit_error = "refused";
  service.annotator_ready(std::nullopt);
  EXPECT_EQ(trigger(), "emit 失败: refused");
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Idle);
  EXPECT_TRUE(service.pending_shot().has_value());
  EXPECT_TRUE(host.failures.empty());
}

// The nested trigger finds session 1 still marked as showing but its overlay already invisible, so
// the gate lets it take over as id 2. When the outer hide goes on, it may end only the capture it
// set out to hide: the session, the record and the tiles now belong to 2.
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
  // The hook is cleared first, or a hide that reached the window would start one more capture.
  ASSERT_EQ(service.hide_annotator(1), kOk);
  EXPECT_EQ(service.gate().session().capture_id, 2u);
}

// Here the trigger lands earlier than in the race above, with the overlay still visible, so a grab
// would copy the old capture. The service holds the first such trigger and runs it within
// hide_annotator once the window is gone: capture 2 is already starting when the hide returns.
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
  // The timed out hide left `visible` true and the session showing, so this is an ordinary
  // refusal. It is not held for later as a trigger during a hide would be.
  ASSERT_EQ(trigger("hotkey"), kOk);  // shown, and no longer finishing: refused
  host.before_hide = nullptr;
  host.hide_end = WaitEnd::Replied;
  // This hide works. Had the held trigger outlived the failed hide, it would run here and a second
  // announcement would be counted.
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
  // The latest id moves from 1 to 5 while the window comes up, when a check made before the show
  // has already passed. Only a second look at the id after the show can refuse this one.
  host.during_show = [&] { service.gate().latest_capture_id.store(5); };
  EXPECT_EQ(service.show_annotator(1).error(), kSuperseded);
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Starting) << "not marked shown";
  EXPECT_TRUE(service.pending_shot().has_value());
  host.exists = false;
  host.during_show = nullptr;
  // Put back to 1, so that the missing window is the only reason left to refuse.
  service.gate().latest_capture_id.store(1);
  EXPECT_EQ(service.show_annotator(1).error(), "标注窗口不存在");
}

// The tiles are served from these pixels, so they may go only once the page reports that it drew
// from the shared buffer; a fallback report keeps them. The release frees 160 x 72 x 4 = 46080
// bytes. A repeated report is summed up again but finds nothing to free, and id 7 is not the
// current capture, which leaves three summaries from four reports.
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
  // With the pixels released a tile request gets 410, where a capture that still holds them
  // answers 200.
  EXPECT_EQ(service.serve_tile("capture=1&kind=tile&index=0").status, 410);
}

// visible=true needs two things at once: no frame timeout and a window in view. The first row has
// both, the next two have one and two timeouts, and the last has only the window out of view.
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
    // One log collects the lines of all the rows, so each row checks that its own report added
    // exactly one.
    size_t before = log.count_containing(c.ends_with);
    service.capture_presented(1, t);
    EXPECT_EQ(log.count_containing(c.ends_with), before + 1) << c.timeouts << " " << c.window_in_view;
  }
}

// The capture was not shown yet, so its shot is still pending and the new page gets the very same
// payload again. The shared buffer was posted to the page before the reload, so the new one is
// told first, by capture id, not to wait for it.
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

// A shown capture is no longer pending, so the new page could not be given it again. The load
// therefore ends it: the window is hidden and the gate goes back to Idle. A session left showing
// behind a visible overlay would refuse the next trigger.
TEST_F(CaptureServiceTest, AShownCaptureWhosePageLoadsAgainIsEndedSoThatTheNextTriggerOpensOne) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  ASSERT_TRUE(service.show_annotator(1).ok());
  ASSERT_TRUE(host.visible);
  service.on_page_load(true, "vantrix://annotator.html");  // its web process died
  EXPECT_FALSE(host.visible) << "an overlay without its page stays on the screen";
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Idle);
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(trigger(), kOk);
  EXPECT_EQ(host.last_ready()["capture_id"], 2);
  EXPECT_EQ(service.gate().session().capture_id, 2u);
}

// The ticks carry the time, so nothing waits. on_page_load is given no time of its own, and the
// second of margin on either side covers the gap between `t0` and that call. The doubled wait
// counts from the tick that reloaded, not from `t0`: with a limit L, the second reload comes 2L
// after the first. Once the page reports ready, even a tick an hour on does nothing.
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

// Records the sizes it was asked to warm a segment for.
struct WarmingScreen : ForwardingScreen {
  std::vector<std::string> warmed;
  using ForwardingScreen::ForwardingScreen;
  Status warm_segment(uint32_t w, uint32_t h) override {
    warmed.push_back(std::to_string(w) + "x" + std::to_string(h));
    return kOk;
  }
};

// 160x72 is the span of both monitors, not the size of either (64x48 and 96x64). Warming any
// smaller size would not match the segment that a grab of the whole desktop needs.
TEST(CaptureServiceWarmUp, EveryReadyPageHasTheSegmentWarmedForTheWholeDesktop) {
  FakeHost host;
  WarmingScreen screen{two_monitors()};
  CaptureService service{host, screen};
  service.annotator_ready(std::nullopt);
  EXPECT_EQ(screen.warmed, (std::vector<std::string>{"160x72"}));
  service.annotator_ready(std::nullopt);  // a reloaded page asks again; the screen keeps what it has
  EXPECT_EQ(screen.warmed.size(), 2u);
}

// The preset has a size but no position, so its top left goes to the cursor: 10 + 64 = 74 and 20 +
// 8 = 28. It ends at 124,68, inside the 160x72 desktop. The count still gives the size of the
// whole grab, and only the mode tells it from a plain capture.
TEST_F(CaptureServiceTest, ACustomShotStartsWithItsPlacedSelection) {
  service.annotator_ready(std::nullopt);
  ASSERT_EQ(service.start_capture(PendingPresetRect{std::nullopt, std::nullopt, 50, 40}, Clock::now(), "custom-shot", false),
            kOk);
  EXPECT_EQ(host.last_ready()["preset_rect"], json::parse(R"({"x":74,"y":28,"w":50,"h":40})"));
  EXPECT_EQ(host.counted, (std::vector<std::string>{"custom_rect/custom-shot/success/160x72"}));
}

}  // namespace
}  // namespace capture

namespace capture {
namespace {

// Each test begins with a page that is ready, so its first trigger runs at once and is capture 1.
class FrozenDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { service.annotator_ready(std::nullopt); }
  void present(uint64_t id) {
    FrontendCaptureTiming t;
    t.transport = "shared-buffer";
    service.capture_presented(id, t);
  }

  LogCapture log;
  FakeHost host;
  FreezingScreen screen{two_monitors()};
  CaptureService service{host, screen};
};

// Two paints lie between the page's report and the summary. After the first, the overlay has drawn
// the grab beneath the frozen picture, so the picture can go and the overlay, 77 in the fake, is
// raised in its place. Thawing earlier would uncover an overlay that is not drawn yet. The summary
// waits for the second paint.
TEST_F(FrozenDesktopTest, TheGrabStandsOnTheScreenUntilTheOverlayHasPaintedItAndComesOnTop) {
  ASSERT_EQ(service.trigger_capture("hotkey", Clock::now()), kOk);
  EXPECT_EQ(screen.calls, std::vector<std::string>{"freeze 160x72"});
  EXPECT_EQ(log.count_containing("[截图性能] capture_id=1 冻结画面上屏="), 1u);
  ASSERT_TRUE(service.show_annotator(1).ok());
  EXPECT_EQ(host.shown_beneath, std::vector<bool>{true}) << "the overlay goes into place beneath the picture";
  EXPECT_TRUE(screen.frozen());
  present(7);  // not this capture's report
  EXPECT_TRUE(screen.frozen());
  // From here the test runs the paints by hand. Left on, present(1) would go through both at once
  // and the states between them could not be checked.
  host.paint_at_once = false;
  present(1);
  ASSERT_EQ(host.paints.size(), 1u);
  EXPECT_TRUE(screen.frozen()) << "one more frame of the page first";
  host.paints[0]();
  EXPECT_EQ(screen.calls.back(), "thaw raising 77");
  EXPECT_FALSE(screen.frozen());
  EXPECT_EQ(log.count_containing("[截图性能汇总] capture_id=1 "), 0u) << "its pixels are not on the screen yet";
  ASSERT_EQ(host.paints.size(), 2u);
  host.paints[1]();
  EXPECT_EQ(log.count_containing("[截图性能汇总] capture_id=1 "), 1u);
  EXPECT_EQ(log.count_containing("[SharedBuffer] capture_id=1 高清蓝框已呈现"), 1u) << "after the summary, as before";
  ASSERT_EQ(service.hide_annotator(1), kOk);
  EXPECT_EQ(screen.calls.size(), 2u) << "nothing left to take away";
}

// Each row ends a frozen capture in another way and names the thaw it must finish with. A plain
// thaw belongs to an overlay that goes away, one raising 77 to an overlay that stays and has to
// come to the front. Each row gets its own Fixture, because the rows count on capture id 1 and on
// a screen with no earlier calls.
TEST(FrozenDesktop, EveryEndOfACaptureBeforeItsPresentationGivesTheDesktopBack) {
  struct Fixture {
    LogCapture log;
    FakeHost host;
    FreezingScreen screen{two_monitors()};
    CaptureService service{host, screen};
  };
  struct Case {
    const char* name;
    std::function<void(Fixture&)> end;
    const char* last_call;
  } cases[] = {
      {"hidden before presented",
       [](Fixture& f) {
         bool frozen_while_hiding = false;
         f.host.during_hide = [&] { frozen_while_hiding = f.screen.frozen(); };
         ASSERT_EQ(f.service.hide_annotator(1), kOk);
         EXPECT_TRUE(frozen_while_hiding) << "the overlay is put away beneath the picture first";
       },
       "thaw"},
      {"a hide that fails keeps the capture on top",
       [](Fixture& f) {
         f.host.hide_end = WaitEnd::TimedOut;
         // True means that an error came back: a Status converts to true when it holds a message.
         EXPECT_TRUE(f.service.hide_annotator(1));
       },
       "thaw raising 77"},
      {"the window is closed", [](Fixture& f) { f.service.on_overlay_close_requested(); }, "thaw"},
      {"the window is destroyed", [](Fixture& f) { f.service.on_overlay_destroyed(); }, "thaw"},
      {"the page never presents",
       [](Fixture& f) {
         f.service.watchdog_tick(Clock::now() + kFrozenLimit - std::chrono::seconds(1));
         EXPECT_TRUE(f.screen.frozen());
         // No show was asked for in this test, so the window is marked visible by hand; the thaw
         // then has an overlay to raise.
         f.host.visible = true;
         f.service.watchdog_tick(Clock::now() + kFrozenLimit + std::chrono::seconds(1));
       },
       "thaw raising 77"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.service.annotator_ready(std::nullopt);
    ASSERT_EQ(f.service.trigger_capture("hotkey", Clock::now()), kOk);
    ASSERT_TRUE(f.screen.frozen());
    c.end(f);
    EXPECT_FALSE(f.screen.frozen());
    EXPECT_EQ(f.screen.calls.back(), c.last_call);
  }
}

// Ties two limits together: kFrozenLimit has to stay more than a second below kStartingTakeOver.
// With ticks a second apart, the one tried here may be the last before another trigger is let in.
TEST_F(FrozenDesktopTest, APageThatNeverPresentsLeavesNoPictureForTheTriggerThatTakesItsSessionOver) {
  const auto t0 = Clock::now();
  ASSERT_EQ(service.trigger_capture("hotkey", t0), kOk);
  ASSERT_TRUE(screen.frozen());
  // The watchdog's last tick before a trigger may take over (it ticks once a second).
  service.watchdog_tick(t0 + kStartingTakeOver - std::chrono::seconds(1));
  EXPECT_FALSE(screen.frozen()) << "the next capture's grab would copy the old picture";
}

// The step was queued while capture 1 was current, so it has to compare ids again when it runs.
// Only the latest id is moved on here and no second capture is started, so the last call on record
// is still the freeze of capture 1.
TEST_F(FrozenDesktopTest, AnOlderCapturesLateFrameLeavesANewerCapturesPictureStanding) {
  ASSERT_EQ(service.trigger_capture("hotkey", Clock::now()), kOk);
  ASSERT_TRUE(service.show_annotator(1).ok());
  host.paint_at_once = false;
  present(1);
  ASSERT_EQ(host.paints.size(), 1u);
  service.gate().latest_capture_id.store(2);  // a new capture began and froze the screen again
  host.paints[0]();
  EXPECT_TRUE(screen.frozen());
  EXPECT_EQ(screen.calls.back(), "freeze 160x72");
}

// The announcement fails after the freeze, so the picture has to come down together with the
// session. A refused freeze is no error: the trigger succeeds as capture 2, a log line gives the
// reason, and the overlay is not placed beneath anything.
TEST_F(FrozenDesktopTest, AStartThatFailsAfterItsGrabThawsAndARefusedFreezeShowsTheOldWay) {
  host.emit_error = "no page";
  EXPECT_TRUE(service.trigger_capture("hotkey", Clock::now()));
  EXPECT_EQ(screen.calls, (std::vector<std::string>{"freeze 160x72", "thaw"}));
  EXPECT_EQ(service.gate().session().phase, CapturePhase::Idle);

  host.emit_error = kOk;
  screen.refuse = true;
  ASSERT_EQ(service.trigger_capture("hotkey", Clock::now()), kOk);
  EXPECT_EQ(log.count_containing("冻结画面不可用，遮罩画好截图后再显示: refused"), 1u);
  ASSERT_TRUE(service.show_annotator(2).ok());
  EXPECT_EQ(host.shown_beneath, std::vector<bool>{false}) << "without the picture the overlay waits for its frame";
}

}  // namespace
}  // namespace capture
