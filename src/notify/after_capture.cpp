/*
 * Tells the user that a capture is ready to edit, by a desktop notification with a button or by a
 * small window in the screen's corner. `notify_edit_capture` asks the platform what its
 * notification service can do and picks the route. Window work goes through the operations
 * returned by `host()`, and a click on the notification leads to `open_capture_in_editor`.
 * Failures on the way are logged, and some fall back to a plain notification.
 */
#include "notify/after_capture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/not_available.h"
#include "notify/host.h"
#include "notify/notices.h"
#include "platform/folders.h"
#include "platform/fs.h"

namespace notify {
namespace {

constexpr const char* kLabel = "notify-guide";
constexpr int kCardWidth = 396;
constexpr int kCardHeight = 168;
constexpr int kCardMargin = 12;

// The product is taken in double and clamped, so a huge factor gives the int32 maximum instead of
// overflowing. Normally 396 at factor 2 gives 792.
int32_t scaled(int value, int scale) {
  const double v = std::round(static_cast<double>(value) * scale);
  return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

void show_guide_card() {
  const Host h = host();
  // An existing card is reused: it is moved again, since the pointer may now be on another
  // monitor, then shown and its page pinged.
  if (h.window_exists(kLabel)) {
    place_bottom_right();
    (void)h.show_window(kLabel);
    h.emit_all("notify-guide-ping", nullptr);
    return;
  }
  if (auto err = h.create_window(kLabel)) {
    spdlog::warn("[截图] 打开通知引导小窗失败: {}", fmt::format("创建通知引导小窗失败: {}", *err));
    return;
  }
  place_bottom_right();
  (void)h.show_window(kLabel);
}

// Only the pending captures in our private temporary folder are shown: the path comes from
// a page.
bool is_pending_capture(const std::string& path) {
  auto tmp = platform::private_temp_dir();
  if (!tmp || path.empty()) return false;
  std::error_code ec;
  // Symbolic links and `..` are resolved before comparing, so a path that only looks as if it lies
  // in the folder does not pass.
  const auto real = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const auto rel = real.lexically_relative(std::filesystem::weakly_canonical(*tmp, ec));
  // A file in the folder gives a relative path such as `a.png`; one outside gives `../a.png`,
  // whose first part is `..`.
  return !ec && !rel.empty() && *rel.begin() != "..";
}

}  // namespace

bool needs_guide_card(const std::optional<platform::NotificationService>& service) {
  return !service || !service->actions;
}

geometry::Point guide_card_origin(const geometry::Rect& work, int scale) {
  if (scale < 1) scale = 1;
  // 64-bit sums keep the subtraction from overflowing. For a work area of 1920 by 1040 at the
  // origin and factor 1, x is 1920 - 396 - 12 = 1512 and y is 1040 - 168 - 12 = 860.
  const int64_t w = scaled(kCardWidth, scale), h = scaled(kCardHeight, scale), m = scaled(kCardMargin, scale);
  const int64_t x = std::max<int64_t>(work.right() - w - m, work.x);
  const int64_t y = std::max<int64_t>(work.bottom() - h - m, work.y);
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

void place_bottom_right() {
  const Host h = host();
  const auto work = h.pointer_work_area();
  if (!work) return;
  const auto factor = h.scale_factor(kLabel);
  const auto at = guide_card_origin(*work, factor ? *factor : 1);
  (void)h.move_window(kLabel, at.x, at.y);
}

void notify_edit_capture(const CaptureNotice& notice) {
  const auto service = platform::notification_service();
  if (needs_guide_card(service)) {
    spdlog::debug("[通知] 系统通知不可用或不支持按钮，将改走自绘引导窗 (服务={} 按钮={})", service.has_value(),
                  service && service->actions);
    spdlog::warn("[截图] 系统通知已被关闭，改弹右下角引导小窗");
    show_guide_card();
    return;
  }
  RichToast toast;
  toast.title = notice.title;
  toast.body = notice.body;
  // The picture itself, when it can be read; a missing one still leaves the button.
  if (is_pending_capture(notice.path)) {
    platform::ReadLimits limits;
    // 32 MiB, or 33554432 bytes. If the read fails, the notification goes out without the picture.
    limits.max_bytes = uint64_t{32} << 20;
    if (auto png = platform::read_file(notice.path, limits)) toast.picture_png = std::move(*png);
  }
  toast.buttons = {{notice.button, "open-editor"}};
  // The path is copied because the click can come long after `notice` is gone.
  toast.on_action = [path = notice.path](const std::string&) { open_capture_in_editor(path); };
  // The plain fallback carries only title and body, so the editor button is lost.
  if (auto err = show_rich(toast)) {
    spdlog::warn("[截图] 模式一待编辑富通知失败，回退通知插件: {}", *err);
    (void)show_plain(notice.title, notice.body);
  }
}

void open_capture_in_editor(const std::string& path) {
  if (auto err = host().open_editor(path)) {
    spdlog::warn("[截图] 点通知打开编辑器失败: {}", *err);
    std::string_view shown = *err;
    // The log keeps the full error; the user sees it without the leading marker. `shown` only
    // views `*err`, which lives until the end of this block.
    if (shown.starts_with(not_available::kPrefix)) shown.remove_prefix(not_available::kPrefix.size());
    (void)show_plain("Vantrix", std::string(shown));
  }
}

Status open_notification_settings() {
  spdlog::info("[通知] 打开系统通知设置页 {}", "desktop notification settings");
  if (auto err = platform::open_notification_settings()) return fmt::format("打开系统通知设置页失败: {}", *err);
  return kOk;
}

}  // namespace notify
