/*
 * Runs a screen capture from its trigger to the hidden overlay. start_capture takes a trigger
 * through the gate, and grab_and_announce prepares shared memory, grabs the desktop, keeps the
 * pixels in shots_ and the announcement in pending_, and emits it to the page. show_annotator,
 * capture_presented and hide_annotator then follow, the last ending the session and starting a
 * trigger that arrived meanwhile. gate_.latest_capture_id decides which capture may still act:
 * long steps compare their id with it and stop once it is stale. A page that becomes ready before
 * the show gets the announcement again from annotator_ready.
 */
#include "capture/capture_service.h"

#include <functional>

#include <spdlog/spdlog.h>

#include "common/durations.h"

namespace capture {
namespace {

// Callers pass TimedOut or Closed and handle the other two ends themselves, so everything but
// TimedOut can share the second text.
const char* wait_reason(WaitEnd end) {
  return end == WaitEnd::TimedOut ? "timed out waiting on channel" : "channel is empty and sending half is closed";
}

// Ends the session of a start that did not get to its announcement, and takes its frozen
// desktop away unless a newer capture has taken it over.
struct StartGuard {
  CaptureGate& gate;
  uint64_t id;
  std::function<void()> thaw;
  // Cleared by start_capture once the announcement is out; while it is set, every way out of the
  // scope, an exception included, ends the session.
  bool armed = true;
  ~StartGuard() {
    if (!armed) return;
    gate.end(id, "启动阶段未完成，自动复位");
    if (gate.latest_capture_id.load() == id) thaw();
  }
};

}  // namespace

CaptureService::CaptureService(CaptureHost& host, platform::ScreenCapture& screen, CaptureOptions options)
    : host_(host), screen_(screen), options_(options) {}

Status CaptureService::trigger_capture(const std::string& source, Clock::time_point trigger_instant) {
  return start_capture(std::nullopt, trigger_instant, source, false);
}

Status CaptureService::trigger_capture_copy(const std::string& source, Clock::time_point trigger_instant) {
  spdlog::info("[截图并复制] 触发来源={}", source);
  return start_capture(std::nullopt, trigger_instant, source, true);
}

// The decimal id is itself a valid JSON payload. A failed emit is dropped, since this message
// already is the fallback path.
void CaptureService::emit_shared_unavailable(uint64_t capture_id) {
  (void)host_.emit("screenshot-shared-unavailable", std::to_string(capture_id));
}

// Hands out a copy made under the lock, so the caller can read it while another thread replaces or
// clears pending_.
std::optional<ScreenshotReady> CaptureService::pending_shot() {
  std::lock_guard lock(pending_mu_);
  return pending_;
}

// The outcome steers the rest of the capture. Mapped means the page was handed the segment and the
// grab has to fill it; Legacy means nothing usable was handed over, so post_copy sends a copy
// after the grab; BmpOnly means no shared buffer at all. `segment` is set for Mapped alone, so
// callers may dereference it only then.
SharedPrepOutcome CaptureService::prepare_shared(uint64_t id, uint32_t width, uint32_t height,
                                                 std::shared_ptr<const platform::PixelSegment>& segment) {
  if (!options_.shared_buffer) return SharedPrepOutcome::BmpOnly;
  if (!gate_.shared_listener_ready.load()) {
    spdlog::warn("[SharedBuffer直写] capture_id={} 前端监听器状态已变化，本帧直接回退 BMP", id);
    return SharedPrepOutcome::BmpOnly;
  }
  // Widening the width first keeps the product in 64 bits. 3840×2160 gives 33177600 bytes and
  // passes; 32768×32768 gives 4294967296, one more than the limit, and goes the Legacy way.
  if (uint64_t{width} * height * 4 > UINT32_MAX) {
    spdlog::warn("[SharedBuffer直写] capture_id={} 像素尺寸溢出，本帧回退 legacy", id);
    return SharedPrepOutcome::Legacy;
  }
  auto seg = screen_.segment_for(width, height);
  // The page's process maps the segment through its descriptor, so a segment without one is
  // treated like a failed allocation.
  if (!seg || (*seg)->fd() < 0) {
    spdlog::warn("[SharedBuffer直写] capture_id={} 映射准备失败，将回退 legacy: {}", id,
                 seg ? "像素段不可共享" : seg.error());
    return SharedPrepOutcome::Legacy;
  }
  auto reply = host_.post_shared_mapped({id, width, height, *seg}, kSharedPrepareDeadline);
  switch (reply.end) {
    // The task was not posted, so the page knows nothing of this segment and a copy after the grab
    // can still be tried.
    case WaitEnd::PostFailed:
      spdlog::warn("[SharedBuffer直写] capture_id={} 投递主线程准备任务失败，将回退 legacy: {}", id, reply.error);
      return SharedPrepOutcome::Legacy;
    // Without a reply it is unknown whether the segment reached the page. The page is told to give
    // it up, and no second shared transfer is tried for this id.
    case WaitEnd::TimedOut:
    case WaitEnd::Closed:
      spdlog::warn("[SharedBuffer直写] capture_id={} 等待准备结果失败，本帧直接回退 BMP: {}", id, wait_reason(reply.end));
      emit_shared_unavailable(id);
      return SharedPrepOutcome::BmpOnly;
    case WaitEnd::Replied:
      break;
  }
  // A Status that holds a value is an error text; an empty one is success.
  if (reply.value) {
    spdlog::warn("[SharedBuffer直写] capture_id={} 映射准备失败，将回退 legacy: {}", id, *reply.value);
    return SharedPrepOutcome::Legacy;
  }
  segment = *seg;
  return SharedPrepOutcome::Mapped;
}

// The order of the steps matters. A trigger that is parked or deferred returns kOk before an id is
// taken, since it will run later from annotator_ready or hide_annotator. It keeps its own
// trigger_instant, so the time it waited counts in the logged totals.
Status CaptureService::start_capture(std::optional<PendingPresetRect> preset, Clock::time_point trigger_instant,
                                     const std::string& source, bool copy_only) {
  ParkedCapture trigger{source, preset, trigger_instant, copy_only};
  if (!gate_.admit_or_park(trigger)) return kOk;
  if (gate_.defer_while_finishing(trigger)) return kOk;
  uint64_t id = gate_.take_capture_id();
  spdlog::info("[截图] 开始截图 capture_id={} source={} copy_only={}", id, source, copy_only);
  // A refusal also answers kOk. latest_capture_id is stored only after the session opened, so a
  // refused trigger uses up an id but does not make the running capture look outdated.
  if (!gate_.try_open(id, source, trigger_instant, [this] { return host_.overlay_visible(); })) return kOk;
  // Must exist before the grab: the frozen desktop goes up in there, and each failure after that
  // relies on this guard to take it down.
  StartGuard guard{gate_, id, [this] { thaw(false); }};
  gate_.latest_capture_id.store(id);
  bool announced = false;
  Status result = grab_and_announce(id, trigger_instant, source, preset, copy_only, announced);
  guard.armed = !announced;  // announced: the session waits for show_annotator
  return result;
}

// kOk has two meanings here: the capture was announced, or a newer one replaced it midway.
// `announced` tells them apart and is set after the emit succeeded, so StartGuard cleans up in the
// other cases.
Status CaptureService::grab_and_announce(uint64_t id, Clock::time_point trigger, const std::string& source,
                                         const std::optional<PendingPresetRect>& preset, bool copy_only,
                                         bool& announced) {
  auto since_trigger = [&] { return durations::text(Clock::now() - trigger); };
  auto is_newest = [&] { return gate_.latest_capture_id.load() == id; };

  auto step = Clock::now();
  if (auto err = host_.ensure_overlay()) return err;
  spdlog::info("[截图耗时] capture_id={} ensure_annotator(取/冷建标注窗口)完成: 本段{} / 累计{}", id,
               durations::text(Clock::now() - step), since_trigger());

  auto desk = screen_.virtual_desktop();
  // Checked before the casts below, which would turn a negative size into a huge unsigned one.
  if (!desk || desk->width <= 0 || desk->height <= 0) return "虚拟桌面尺寸异常";
  auto prep_start = Clock::now();
  std::shared_ptr<const platform::PixelSegment> prepared;
  SharedPrepOutcome outcome =
      prepare_shared(id, static_cast<uint32_t>(desk->width), static_cast<uint32_t>(desk->height), prepared);
  spdlog::info("[截图性能] capture_id={} SharedBuffer直写准备等待={:.1f}ms", id, durations::to_ms(Clock::now() - prep_start));

  // A posted segment that this capture will not fill: the page drops it and uses the tiles.
  auto release_uncommitted = [&] {
    // Setting the outcome to BmpOnly makes a second call do nothing. When the desktop changed size
    // and the grab then fails too, the page still gets one message for this id.
    if (outcome != SharedPrepOutcome::Mapped) return;
    spdlog::debug("[SharedBuffer直写] capture_id={} 已投递帧未提交，通知前端释放并回退", id);
    emit_shared_unavailable(id);
    outcome = SharedPrepOutcome::BmpOnly;
  };
  if (!is_newest()) return release_uncommitted(), kOk;

  // The grab.
  auto grab_start = Clock::now();
  auto fail = [&](const std::string& error) -> Status {
    release_uncommitted();
    host_.count_feature_call("unknown", source, "fail", 0, 0);
    host_.report_capture_failure(error);
    return error;
  };
  // Read again because prepare_shared may have waited for the main thread, and the monitors can
  // change in that time. Everything from here on uses this rectangle.
  desk = screen_.virtual_desktop();
  if (!desk || desk->width < 1 || desk->height < 1) return fail("虚拟桌面尺寸异常");
  uint32_t width = static_cast<uint32_t>(desk->width), height = static_cast<uint32_t>(desk->height);
  auto tiles = plan_capture_tiles(width, height);
  if (tiles.empty()) return fail("截图分块布局为空");
  auto file_size = bmp_file_size(width, height);
  if (!file_size) return fail(file_size.error());
  // The pixel bytes alone. They have to come to width × height × 4, 8294400 for 1920×1080, because
  // post_copy refuses a source of another size.
  uint64_t byte_length = *file_size - 54;
  // The desktop changed size between the post and the grab: the posted segment is not the one
  // the grab fills.
  auto topology_changed = [&](bool changed) {
    if (outcome != SharedPrepOutcome::Mapped || !changed) return;
    spdlog::warn("[SharedBuffer直写] capture_id={} 准备后屏幕拓扑变化 prepared=段{} bytes={} current={}x{} bytes={}，本帧回退 BMP",
                 id, prepared->generation(), prepared->size(), width, height, byte_length);
    release_uncommitted();
  };
  // `prepared` is null unless the outcome is Mapped, so the outcome is tested first here and
  // below.
  topology_changed(outcome == SharedPrepOutcome::Mapped && prepared->size() != byte_length);
  auto grabbed = screen_.grab(*desk);
  if (!grabbed) {
    spdlog::error("[截图] 屏幕抓取失败: capture_id={} 虚拟桌面={}x{} 起点=({},{}) 错误={}", id, width, height, desk->x,
                  desk->y, grabbed.error());
    return fail("XShmGetImage 失败: " + grabbed.error());
  }
  // Equal size does not prove it is the same memory: the grab may have filled a newer segment of
  // the same length, and the page would then show one that was never filled.
  topology_changed(outcome == SharedPrepOutcome::Mapped && grabbed->segment->generation() != prepared->generation());
  // Done before the window snapshot and the fitting of the overlay, so that their time does not
  // delay the frozen picture. A failure in there does not stop the capture.
  freeze(id, *desk, trigger);
  auto pixels = PixelSource::mapped(grabbed->segment, static_cast<size_t>(byte_length));
  spdlog::info(
      "[截图性能] capture_id={} XShm总计={:.1f}ms 存储={} 共享段分配={:.1f}ms 屏幕XShmGetImage={:.1f}ms BMP延迟生成=true "
      "原图={}x{} fallback_tiles={} total_bytes={}",
      id, durations::to_ms(Clock::now() - grab_start), pixels->storage(), grabbed->timings.segment_ms, grabbed->timings.grab_ms,
      width, height, tiles.size(), byte_length);

  auto snap_start = Clock::now();
  auto snapshot = screen_.snapshot_windows(host_.overlay_native_id());
  spdlog::info("[截图性能] capture_id={} 枚举窗口={:.1f}ms 窗口数={}", id, durations::to_ms(Clock::now() - snap_start),
               snapshot.size());
  const std::optional<geometry::Point> pointer = screen_.cursor_pos();
  const geometry::Point cursor = pointer.value_or(geometry::Point{0, 0});
  // Without a pointer position the cursor falls back to (0, 0). That point is made up, so it must
  // not pick a monitor, and active_monitor stays unset.
  const bool cursor_known = pointer.has_value();
  // The last check before shots_ is overwritten; a stale capture going on would replace the newer
  // one's pixels.
  if (!is_newest()) return release_uncommitted(), kOk;

  // The last value is shared_handled. It is true for Mapped, whose frame is delivered just below,
  // and for BmpOnly, which gets none; false for Legacy lets post_copy send the copy.
  shots_.replace({std::vector<uint8_t>(tiles.size(), 0), id, pixels, width, height,
                  outcome != SharedPrepOutcome::Legacy});
  if (outcome == SharedPrepOutcome::Mapped) host_.deliver_shared_frame({id, width, height, grabbed->segment});
  // Has to come before send_uia_prepare, which takes the snapshot by move.
  auto rects = window_rects_for_payload(snapshot, *desk);
  ScreenshotReady payload;
  payload.capture_id = id;
  payload.width = width;
  payload.height = height;
  payload.tiles = tiles;
  // True for Legacy as well: the copy is still to come, and the page should wait for it.
  payload.shared_buffer_expected = outcome != SharedPrepOutcome::BmpOnly;
  payload.origin_x = desk->x;
  payload.origin_y = desk->y;
  payload.windows = std::move(rects.windows);
  payload.native_children_by_window = std::move(rects.native_children_by_window);
  if (auto mon = cursor_known ? platform::nearest_monitor(screen_.monitors(), cursor) : std::nullopt)
    payload.active_monitor = geometry::translate(*mon, -int64_t{desk->x}, -int64_t{desk->y});
  // Relative to the desktop's corner, which can be negative: with the origin at -1920 a cursor at
  // 100 becomes 2020.
  payload.cursor_x = cursor.x - desk->x;
  payload.cursor_y = cursor.y - desk->y;
  payload.copy_only = copy_only;
  // Asked after freeze ran, so it tells whether the frozen picture is really up rather than
  // whether it was wanted.
  payload.frozen_desktop = screen_.frozen();
  spdlog::info("[截图耗时] capture_id={} 抓屏capture_virtual_desktop(XShm直写/回退+枚举窗口)完成: 本段{} / 累计{}", id,
               durations::text(Clock::now() - grab_start), since_trigger());
  // Nothing to release from here on: a Mapped frame has already been delivered and is no longer
  // uncommitted.
  if (!is_newest()) return kOk;

  if (preset) {
    geometry::Rect r = effective_preset_rect(*preset, *desk, payload.cursor_x, payload.cursor_y);
    payload.preset_rect = r;
    spdlog::info("[自定义截图] capture_id={} 预置选区 请求={} → 生效=({}, {}, {}×{})", id, preset_log_form(*preset), r.x,
                 r.y, r.width, r.height);
  }

  bool detect = host_.detect_ui_element();
  // A refusal does not fail the capture, because the window rectangles already in the payload
  // still allow picking whole windows.
  switch (host_.send_uia_prepare(std::move(snapshot), id, cursor, detect)) {
    case UiaSend::Taken: spdlog::debug("本轮 UIA 准备命令已入队 capture_id={}", id); break;
    case UiaSend::Refused: spdlog::warn("本轮 UIA 准备命令入队失败，将退化为窗口检测: {}", "UIA 工作线程不可用"); break;
    case UiaSend::Absent: break;
  }

  host_.count_capture_success();
  host_.count_feature_call(preset ? "custom_rect" : "fullscreen", source, "success", width, height);
  spdlog::info("start_capture: 抓屏完成 {}x{}，准备定位窗口", width, height);

  auto fit_start = Clock::now();
  // Must precede the storing and sending of the payload, which carries the answer to the page.
  payload.geometry_changed = host_.fit_overlay(*desk);
  spdlog::info("[截图性能] capture_id={} 窗口几何={} 耗时={:.1f}ms", id, payload.geometry_changed ? "已更新" : "复用",
               durations::to_ms(Clock::now() - fit_start));
  if (!is_newest()) return kOk;

  spdlog::info("start_capture: 窗口几何已就绪，准备存 PendingShot + emit capture_id={}", id);
  {
    // Stored before the emit, so that a page which is not listening at that moment can get it
    // again through annotator_ready. The lock is released before the calls into the host.
    std::lock_guard lock(pending_mu_);
    pending_ = payload;
  }
  // Does nothing for Mapped and BmpOnly, whose records are already marked as handled.
  post_copy(id);
  if (auto err = host_.emit("screenshot-ready", screenshot_ready_json(payload))) return "emit 失败: " + *err;
  spdlog::info("start_capture: emit(screenshot-ready) 已发出，命令返回 Ok");
  spdlog::info("[截图耗时] capture_id={} 后端完成 emit(screenshot-ready)：累计{}", id, since_trigger());
  announced = true;
  return kOk;
}

void CaptureService::freeze(uint64_t id, const geometry::Rect& desk, Clock::time_point trigger) {
  if (!screen_.capabilities().frozen_desktop) return;
  auto start = Clock::now();
  // Written before the picture goes up, so that watchdog_tick cannot pair a new frozen desktop
  // with the time of an earlier one and remove it at once.
  frozen_at_.store(start.time_since_epoch().count());
  if (auto err = screen_.freeze(desk)) {
    spdlog::warn("[截图] capture_id={} 冻结画面不可用，遮罩画好截图后再显示: {}", id, *err);
    return;
  }
  spdlog::info("[截图性能] capture_id={} 冻结画面上屏={:.1f}ms 触发→冻结画面={:.1f}ms", id,
               durations::to_ms(Clock::now() - start), durations::to_ms(Clock::now() - trigger));
}

// Does nothing when no frozen desktop is up, so callers need not ask first. With overlay_on_top
// the overlay's id goes along, to keep that window above what is uncovered; otherwise no window is
// named.
void CaptureService::thaw(bool overlay_on_top) {
  if (!screen_.frozen()) return;
  screen_.thaw(overlay_on_top ? host_.overlay_native_id() : std::nullopt);
}

void CaptureService::post_copy(uint64_t capture_id) {
  // Returns without marking the record, so the call from annotator_ready can still send it.
  if (!gate_.shared_listener_ready.load()) {
    spdlog::debug("[SharedBuffer] capture_id={} 前端监听器尚未就绪，等待 annotator_ready 补投", capture_id);
    return;
  }
  std::shared_ptr<const PixelSource> pixels;
  uint32_t width = 0, height = 0;
  // Checking and marking happen in one access to the record, so a repeated call for the same
  // capture finds shared_handled set and posts nothing. The shared pointer is copied out, and the
  // post itself runs outside.
  bool go = shots_.with([&](ShotRecord& rec) {
    if (rec.capture_id != capture_id || rec.shared_handled || !rec.pixels) return false;
    uint64_t p = uint64_t{rec.width} * rec.height;
    // The bound keeps p * 4 within 64 bits: 2^62 pixels would give 2^64 bytes, which wraps to 0.
    if (p >= (uint64_t{1} << 62) || p * 4 != rec.pixels->bytes().size()) {
      spdlog::error("[SharedBuffer] capture_id={} BGRA尺寸异常 width={} height={} bytes={}", capture_id, rec.width,
                    rec.height, rec.pixels->bytes().size());
      return false;
    }
    rec.shared_handled = true;
    pixels = rec.pixels;
    width = rec.width, height = rec.height;
    return true;
  });
  if (!go) return;
  if (auto err = host_.post_shared_copy(capture_id, width, height, std::move(pixels))) {
    spdlog::warn("[SharedBuffer] capture_id={} 投递主线程任务失败，前端回退 BMP: {}", capture_id, *err);
    emit_shared_unavailable(capture_id);
  }
}

void CaptureService::annotator_ready(std::optional<double> prewarm_ms) {
  auto parked = gate_.mark_ready();
  watchdog_.page_ready();
  spdlog::info("[截图引擎就绪] 页面监听器、Canvas 与 WebGL 预热完成 预热耗时={:.1f}ms 冷启动待执行={}",
               prewarm_ms.value_or(0.0), parked.has_value());
  // Swapping takes the announcement out, so a further ready report does not replay it.
  std::optional<ScreenshotReady> pending;
  {
    std::lock_guard lock(pending_mu_);
    pending.swap(pending_);
  }
  if (pending && host_.overlay_exists()) {
    uint64_t id = pending->capture_id;
    // A record marked as handled that is backed by a segment may have gone to the page that is now
    // gone. It is not sent again; the reloaded page is told to use the tiles.
    bool posted_mapping = shots_.with([&](ShotRecord& rec) {
      return rec.capture_id == id && rec.shared_handled && rec.pixels && rec.pixels->segment() != nullptr;
    });
    if (posted_mapping) {
      spdlog::warn("[SharedBuffer直写] capture_id={} 页面重载后无法重放已投递映射，本帧回退 BMP", id);
      emit_shared_unavailable(id);
    } else {
      post_copy(id);
    }
    (void)host_.emit("screenshot-ready", screenshot_ready_json(*pending));
  }
  // Off this thread: at 3840×2160 writing the segment takes tens of milliseconds.
  host_.spawn([this] { warm_segment(); });
  if (parked) {
    spdlog::info("[截图引擎冷启动] 预热完成，继续来源={} 的待执行截图，已等待={:.1f}ms", parked->source,
                 durations::to_ms(Clock::now() - parked->trigger_instant));
    host_.spawn([this, p = std::move(*parked)] {
      if (auto err = start_capture(p.preset, p.trigger_instant, p.source, p.copy_only))
        spdlog::warn("[截图引擎冷启动] 待执行截图失败: {}", *err);
    });
  }
}

void CaptureService::warm_segment() {
  auto desk = screen_.virtual_desktop();
  if (!desk) return;
  if (auto err = screen_.warm_segment(static_cast<uint32_t>(desk->width), static_cast<uint32_t>(desk->height)))
    spdlog::warn("[截图] 预热共享像素段失败: {}", *err);
}

Result<ShowAnnotatorTiming> CaptureService::show_annotator(uint64_t capture_id) {
  auto start = Clock::now();
  // Tested here and again after the wait: showing can take up to the deadline, and a capture
  // started meanwhile must not be marked as shown by this call.
  if (gate_.latest_capture_id.load() != capture_id) return Error{kSuperseded};
  if (!host_.overlay_exists()) return Error{"标注窗口不存在"};
  ShowAnnotatorTiming t;
  t.windowLookupMs = durations::to_ms(Clock::now() - start);
  auto call = Clock::now();
  auto reply = host_.show_overlay(kShowHideDeadline, screen_.frozen());
  switch (reply.end) {
    case WaitEnd::PostFailed: return Error{"投递标注窗口显示任务失败: " + reply.error};
    case WaitEnd::TimedOut:
    case WaitEnd::Closed: return Error{std::string("等待标注窗口显示任务超时: ") + wait_reason(reply.end)};
    case WaitEnd::Replied: break;
  }
  if (reply.value.result) return Error{*reply.value.result};
  t.mainThreadDispatchMs = reply.dispatch_ms;
  t.mainThreadQueueMs = reply.value.queue_ms;
  t.windowShowMs = reply.value.window_ms;
  t.activationMs = reply.value.activation_ms;
  t.mainThreadTotalMs = reply.value.total_ms;
  // Waiting time without the posting: 12 ms since the call less 2 ms of dispatch leaves 10. The
  // two are measured separately, so a slightly negative difference is cut to 0.
  t.resultWaitMs = std::max(0.0, durations::to_ms(Clock::now() - call) - reply.dispatch_ms);
  if (gate_.latest_capture_id.load() != capture_id) return Error{kSuperseded};
  auto cleanup = Clock::now();
  {
    std::lock_guard lock(pending_mu_);
    // Cleared only if it is this capture's own. Once shown it is not replayed any more;
    // on_page_load ends a shown capture whose page reloads.
    if (pending_ && pending_->capture_id == capture_id) pending_.reset();
  }
  gate_.mark_shown(capture_id);
  t.cleanupMs = durations::to_ms(Clock::now() - cleanup);
  t.tarnTotalMs = durations::to_ms(Clock::now() - start);
  spdlog::info("[截图性能] capture_id={} OS窗口show+激活={:.1f}ms", capture_id, t.tarnTotalMs);
  spdlog::info(
      "[窗口呈现分段] capture_id={} Tarn命令={:.1f}ms 查窗={:.1f}ms 主线程投递={:.1f}ms 主线程排队={:.1f}ms "
      "window.show={:.1f}ms 激活={:.1f}ms 主线程闭包={:.1f}ms 原生回执等待={:.1f}ms Tarn收尾={:.1f}ms",
      capture_id, t.tarnTotalMs, t.windowLookupMs, t.mainThreadDispatchMs, t.mainThreadQueueMs, t.windowShowMs,
      t.activationMs, t.mainThreadTotalMs, t.resultWaitMs, t.cleanupMs);
  return t;
}

Status CaptureService::hide_annotator(std::optional<uint64_t> capture_id) {
  auto start = Clock::now();
  uint64_t session_id = gate_.session().capture_id;
  // The capture this hide belongs to. A hide of a capture that a newer one replaced must not
  // take the newer one's window, pixels or session with it.
  uint64_t target = capture_id.value_or(session_id);
  if (capture_id && *capture_id != gate_.latest_capture_id.load()) {
    spdlog::debug("[退出合成] 忽略旧代次的隐藏请求 capture_id={} 最新={}", *capture_id,
                  gate_.latest_capture_id.load());
    return kOk;
  }
  // From here a trigger waits for this capture's end instead of being refused as one that
  // came while it was shown: the user already asked to leave it.
  if (target != 0) {
    spdlog::info("[退出合成] capture_id={} 开始隐藏", target);
    gate_.mark_finishing(target);
  }
  if (host_.overlay_exists()) {
    auto reply = host_.hide_overlay(kShowHideDeadline);
    Status failed;
    switch (reply.end) {
      case WaitEnd::PostFailed: failed = "投递标注窗口隐藏任务失败: " + reply.error; break;
      case WaitEnd::TimedOut:
      case WaitEnd::Closed: failed = std::string("等待标注窗口隐藏任务超时: ") + wait_reason(reply.end); break;
      case WaitEnd::Replied: failed = reply.value.error; break;
    }
    // Parked beneath the frozen desktop first, so that taking it away shows the desktop; a
    // capture whose window could not be put away stays, on top.
    thaw(bool(failed));
    if (failed) {
      // Takes back mark_finishing, since the window is still there and the capture goes on.
      if (target != 0) gate_.finishing_failed(target);
      return failed;
    }
    const HideOutcome& h = reply.value.outcome;
    spdlog::info(
        "[退出合成] capture_id={} mode={} 命令总耗时={:.1f}ms 主线程排队={:.1f}ms 主线程总计={:.1f}ms 可见前={} cloak={} "
        "cloak耗时={:.1f}ms DwmFlush={} flush耗时={:.1f}ms window.hide={:.1f}ms 可见后={} uncloak={} uncloak耗时={:.1f}ms "
        "cloaked_after={}",
        session_id, h.mode, durations::to_ms(Clock::now() - start), h.queue_ms, h.total_ms, h.visible_before, h.cloaked,
        h.cloak_ms, h.flushed, h.flush_ms, h.hide_ms, false, h.uncloaked, h.uncloak_ms,
        h.cloaked_after ? "Some(" + std::to_string(*h.cloaked_after) + ")" : std::string("None"));
  } else {
    // With no overlay there is nothing to hide, but a frozen desktop could still cover the screen.
    thaw(false);
  }
  if (target != 0) {
    // The pixels go before the session ends, because the next capture can open as soon as it has.
    // That one is spawned, so the caller's answer does not wait for a whole grab.
    shots_.clear_if(target);
    if (auto next = gate_.end(target, "遮罩隐藏(截图流程结束)")) {
      spdlog::info("[截图] capture_id={} 已结束，执行其结束前到达的来自 {} 的触发", target, next->source);
      host_.spawn([this, p = std::move(*next)] {
        if (auto err = start_capture(p.preset, p.trigger_instant, p.source, p.copy_only))
          spdlog::warn("[截图] 结束后执行的触发失败: {}", *err);
      });
    }
  } else if (gate_.session().phase == CapturePhase::Idle) {
    // Without a capture to name, the leftovers go only while the session is idle, so a running
    // capture keeps its record.
    shots_.clear();
  }
  return kOk;
}

void CaptureService::capture_presented(uint64_t capture_id, const FrontendCaptureTiming& timing) {
  CaptureSession s = gate_.session();
  if (s.phase == CapturePhase::Idle || s.capture_id != capture_id) {
    spdlog::debug("[截图性能] 忽略旧代次的呈现回报 capture_id={}", capture_id);
    return;
  }
  // Holds copies of the timing and the session, because it may run after this call has returned
  // and the session has moved on.
  auto report = [this, capture_id, timing, s] {
    double elapsed = durations::to_ms(Clock::now() - s.trigger_instant);
    // A frame wait that hit its cap saw no frame: the window is in view, but whether the
    // picture reached the screen by now is not known, so the line does not claim it.
    bool visible = timing.presentTimeoutCount == 0 && host_.overlay_visible();
    spdlog::info("{}", presentation_summary(capture_id, s.source, elapsed, timing, visible));
    // With another transport the page may still need the native pixels for its tiles, so they are
    // kept.
    if (timing.transport != "shared-buffer") return;
    std::shared_ptr<const PixelSource> taken;
    bool same = shots_.with([&](ShotRecord& rec) {
      if (rec.capture_id != capture_id) return false;
      // Moved out rather than reset in place, so that the log line can still name the source and
      // the memory is let go after the record access is over.
      taken = std::move(rec.pixels);
      rec.pixels.reset();
      return true;
    });
    if (same)
      spdlog::info("[SharedBuffer] capture_id={} 高清蓝框已呈现，释放 native BGRA 回退源 storage={} bytes={}", capture_id,
                   taken ? taken->storage() : "none", taken ? taken->bytes().size() : 0);
  };
  if (!screen_.frozen()) return report();
  // The overlay comes out from under the frozen desktop once one more frame of its page has
  // reached the window: the page's own frames can run ahead of what the window has, and an
  // earlier frame shows black where the picture goes (or a blank page on the first capture).
  // The report then waits until the uncovered overlay is painted on the screen.
  host_.after_overlay_paint(
      [this, capture_id, report = std::move(report)]() mutable {
        if (gate_.latest_capture_id.load() != capture_id) return;  // a newer capture's picture stands
        thaw(true);
        host_.after_overlay_paint(std::move(report), kUncoverPaintLimit);
      },
      kUncoverPaintLimit);
}

// Names no capture, so whichever session is open ends. The frozen desktop goes first, since no
// page will be there to uncover it.
void CaptureService::on_overlay_close_requested() {
  thaw(false);
  gate_.end(std::nullopt, "标注窗口收到关闭请求");
}

// Beyond what a close request does, this withdraws the page's readiness. With the listener flag
// down, prepare_shared and post_copy send nothing until a new page has reported in.
void CaptureService::on_overlay_destroyed() {
  thaw(false);
  gate_.mark_not_ready("annotator 窗口已销毁");
  gate_.shared_listener_ready.store(false);
  gate_.end(std::nullopt, "标注窗口已销毁");
}

void CaptureService::on_page_load(bool started, const std::string& url) {
  // Only the start changes state. A finished load is merely logged, because readiness comes from
  // the page's own report to annotator_ready.
  if (started) {
    gate_.mark_not_ready("annotator 页面开始加载");
    gate_.shared_listener_ready.store(false);
    watchdog_.page_loading(Clock::now());
    // A shown capture whose page loads again (its web process died) has lost its picture and
    // its selection with that page: left open, it would keep an empty overlay on the screen
    // and refuse every later trigger as one that came while it was shown.
    CaptureSession session = gate_.session();
    // A capture that was announced but not yet shown is left alone, as its pending_ entry is
    // replayed to the reloaded page.
    if (session.phase == CapturePhase::Showing) {
      spdlog::warn("[截图] 标注页面在截图显示中重新加载，结束 capture_id={}", session.capture_id);
      // Spawned because hide_annotator waits for the main thread's reply, which this callback must
      // not hold up.
      host_.spawn([this, id = session.capture_id] {
        if (auto err = hide_annotator(id)) spdlog::warn("[截图] 结束 capture_id={} 失败: {}", id, *err);
      });
    }
  }
  spdlog::debug("[页面探针] on_page_load event={} url={}", started ? "Started" : "Finished", url);
}

// Covers two separate stalls: a frozen desktop that no page has replaced in time, and a page that
// never reports ready. The first does not end the session; it uncovers the screen, with the
// overlay on top if that is already visible.
void CaptureService::watchdog_tick(Clock::time_point now) {
  if (screen_.frozen() && now - Clock::time_point(Clock::duration(frozen_at_.load())) > kFrozenLimit) {
    spdlog::warn("[截图] 冻结画面 {} 秒内没有等到页面呈现截图，已撤下", kFrozenLimit.count());
    thaw(host_.overlay_visible());
  }
  if (!watchdog_.reload_due(now)) return;
  spdlog::warn("[截图引擎] 标注页面长时间未报告就绪，重新加载页面 (第 {} 次)", watchdog_.reloads());
  host_.reload_overlay_page();
}

}  // namespace capture
