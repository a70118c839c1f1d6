#include "capture/geometry.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace capture {
namespace {

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

std::optional<platform::ScreenRect> intersect(const platform::ScreenRect& a, const platform::ScreenRect& b) {
  platform::ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                         std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
  return r;
}

}  // namespace

std::optional<Rect> clip_rect_to_capture(const platform::ScreenRect& r, const CaptureFrame& f) {
  int64_t W = f.width, H = f.height;
  int64_t left = clamp64(int64_t{r.left} - f.ox, 0, W), right = clamp64(int64_t{r.right} - f.ox, 0, W);
  int64_t top = clamp64(int64_t{r.top} - f.oy, 0, H), bottom = clamp64(int64_t{r.bottom} - f.oy, 0, H);
  if (!(left < right && bottom - top >= 1)) return std::nullopt;
  return Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
              static_cast<int32_t>(bottom - top)};
}

PayloadWindows window_rects_for_payload(const std::vector<platform::WindowInfo>& snapshot, const CaptureFrame& f) {
  PayloadWindows out;
  for (const auto& win : snapshot) {
    auto own = clip_rect_to_capture(win.rect, f);
    if (!own || own->w < 40 || own->h < 40) continue;
    std::vector<Rect> children;
    for (const auto& child : win.child_rects) {
      auto inside = intersect(child, win.rect);
      if (!inside) continue;
      auto clipped = clip_rect_to_capture(*inside, f);
      if (!clipped || *clipped == *own) continue;
      if (std::find(children.begin(), children.end(), *clipped) != children.end()) continue;
      children.push_back(*clipped);
    }
    out.windows.push_back(*own);
    out.native_children_by_window.push_back(std::move(children));
  }
  return out;
}

Rect effective_preset_rect(const PendingPresetRect& preset, const CaptureFrame& f, int32_t cursor_x, int32_t cursor_y) {
  int64_t W = f.width, H = f.height;
  auto side = [](uint32_t v, int64_t limit) -> int64_t {
    if (static_cast<int32_t>(v) <= 0) return 1;
    return std::min<int64_t>(v, std::max<int64_t>(limit, 1));
  };
  int64_t w = side(preset.w, W), h = side(preset.h, H);
  int64_t x = preset.x ? int64_t{*preset.x} - f.ox : cursor_x;
  int64_t y = preset.y ? int64_t{*preset.y} - f.oy : cursor_y;
  x = std::max<int64_t>(std::min(W - w, x), 0);
  y = std::max<int64_t>(std::min(H - h, y), 0);
  return Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

std::string preset_log_form(const PendingPresetRect& p) {
  auto opt = [](const std::optional<int32_t>& v) { return v ? fmt::format("Some({})", *v) : std::string("None"); };
  return fmt::format("PendingPresetRect {{ x: {}, y: {}, w: {}, h: {} }}", opt(p.x), opt(p.y), p.w, p.h);
}

}  // namespace capture
