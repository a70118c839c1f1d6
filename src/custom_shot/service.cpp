/*
 * Runs the custom-shot window and the capture that follows from it. The window is built hidden and
 * shown when the page reports ready or when a fallback timer expires. A capture stores the
 * preferences, hides the window, waits out the delay and then hands over to the capture chain, and
 * a failure there brings the window back. The window, timers, storage and capture are reached
 * through the host and the dependencies passed in.
 */
#include "custom_shot/service.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <spdlog/spdlog.h>

#include "custom_shot/prefs.h"

namespace custom_shot {
namespace {

// The pointer is not owned: whoever installs a service has to keep it alive while commands can
// reach it.
std::atomic<Service*> g_service{nullptr};

}  // namespace

void install_service(Service* s) { g_service.store(s); }
Service* service() { return g_service.load(); }

std::optional<capture::PendingPresetRect> preset_for(const settings::CustomShotPrefs& p) {
  // Without a fixed size there is no preset at all, even when a position is switched on.
  if (!p.size_on) return std::nullopt;
  capture::PendingPresetRect r;
  r.w = std::max<uint32_t>(p.w, 1);
  r.h = std::max<uint32_t>(p.h, 1);
  if (p.pos_on) {
    r.x = p.x;
    r.y = p.y;
  }
  return r;
}

double effective_delay(const settings::CustomShotPrefs& p) {
  if (!p.delay_on || !std::isfinite(p.delay_sec)) return 0.0;
  return std::clamp(p.delay_sec, 0.0, kDelayLimit);
}

Service::Service(WindowHost& host, Deps deps) : host_(host), deps_(std::move(deps)) {
  // Callers may leave the store out, and then the settings file is used.
  if (!deps_.store) deps_.store = store_prefs;
}

void Service::show_and_focus() {
  (void)host_.show();
  (void)host_.focus();
}

Status Service::create_window() {
  if (host_.window_exists()) {
    if (auto monitor = host_.monitor_at_cursor()) {
      if (auto outer = host_.outer_size()) {
        // Centres the window: on a monitor at x 1920 that is 1920 wide, an 800 wide window goes to
        // 1920 + 560 = 2480. A window larger than the monitor starts at the monitor's left or top
        // edge instead of beyond it.
        const int x = monitor->x + std::max(0, (monitor->width - outer->width) / 2);
        const int y = monitor->y + std::max(0, (monitor->height - outer->height) / 2);
        (void)host_.move_to({x, y});
      }
    }
    (void)host_.emit_refresh();
    show_and_focus();
    return kOk;
  }
  // The close handler and the timer below hold this object's address, so it has to outlive both.
  // Closing only hides the window, which lets the next opening take the branch above.
  if (auto err = host_.build_window()) return "创建自定义截图窗口失败: " + *err;
  (void)host_.set_close_handler([this] { (void)host_.hide(); });
  // A page that never reports that it has drawn still gets its window.
  deps_.after(kReadyFallback, [this] {
    // If the visibility cannot be told, the window is shown anyway.
    auto shown = host_.visible();
    if (shown && *shown) return;
    spdlog::warn("[自定义截图] 前端 {}ms 未就绪，兜底显示窗口", kReadyFallback.count());
    show_and_focus();
  });
  return kOk;
}

void Service::open_in_background() {
  deps_.spawn_blocking([this] {
    if (auto err = create_window()) spdlog::warn("[自定义截图] 打开窗口失败: {}", *err);
  });
}

void Service::ready() {
  if (!host_.window_exists()) return;
  spdlog::debug("[自定义截图] 页面已绘制，显示窗口");
  show_and_focus();
}

// A failed save is ignored on purpose of the flow: the window is hidden either way.
void Service::cancel(const settings::CustomShotPrefs& prefs) {
  (void)deps_.store(normalize_prefs(prefs));
  if (host_.window_exists()) (void)host_.hide();
}

// Hiding may take effect later than the call returns, so the visibility is polled for a limited
// number of checks. An unknown visibility ends the wait like a hidden window does.
void Service::wait_until_hidden() {
  (void)host_.hide();
  for (int i = 0; i < kHideChecks; ++i) {
    auto shown = host_.visible();
    if (!shown || !*shown) return;
    deps_.sleep(kHideCheckPause);
  }
  spdlog::warn("[自定义截图] 等待窗口隐藏超时，继续抓屏（已排除捕获，不会入镜）");
}

Status Service::capture(const settings::CustomShotPrefs& request) {
  const auto prefs = normalize_prefs(request);
  spdlog::info("[自定义截图] 收到截图请求 prefs={}", debug_form(prefs));
  // A failed save costs only the remembered values; the capture uses the ones in memory.
  if (auto err = deps_.store(prefs)) spdlog::warn("[自定义截图] 取值落盘失败（继续抓屏）: {}", *err);
  if (host_.window_exists()) wait_until_hidden();

  const double delay = effective_delay(prefs);
  if (delay > 0) {
    spdlog::info("[自定义截图] 延迟 {:.1f}s 后抓屏", delay);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(delay));
    // A sleep that returns false was cut short, so no capture starts and the window stays hidden.
    if (!deps_.sleep(wait)) return std::string("程序正在退出，已取消自定义截图");
  }
  spdlog::info("[自定义截图] 触发抓屏 位置={} ({},{}) 大小={} {}×{} 比例={}{} 延迟={}s", prefs.pos_on, prefs.x,
               prefs.y, prefs.size_on, prefs.w, prefs.h, prefs.ratio_on, prefs.ratio, delay);
  // An empty status means that the capture chain accepted the request, not that a selection has
  // already appeared.
  Status result = deps_.start_capture(preset_for(prefs), Clock::now());
  if (!result) {
    spdlog::info("[自定义截图] 抓屏链路已受理（是否出选区见 capture 日志）");
    return kOk;
  }
  spdlog::error("[自定义截图] 抓屏失败: {}", *result);
  if (host_.window_exists()) show_and_focus();
  return result;
}

Result<nlohmann::ordered_json> Service::screen_bounds() {
  auto desk = host_.virtual_desktop();
  // Rejecting sizes of zero or below first keeps the unsigned casts below from turning a negative
  // number into a huge one.
  if (!desk || desk->width <= 0 || desk->height <= 0) return Error{"虚拟桌面尺寸异常"};
  nlohmann::ordered_json out;
  out["origin_x"] = desk->x;
  out["origin_y"] = desk->y;
  out["width"] = static_cast<uint32_t>(desk->width);
  out["height"] = static_cast<uint32_t>(desk->height);
  if (auto m = host_.monitor_at_cursor()) {
    // The monitor is sent as an array in the order x, y, width, height, or as null when none is
    // found under the cursor.
    out["monitor"] = {m->x, m->y, static_cast<uint32_t>(std::max(0, m->width)),
                      static_cast<uint32_t>(std::max(0, m->height))};
  } else {
    out["monitor"] = nullptr;
  }
  return out;
}

}  // namespace custom_shot
