/*
 * Converts absolute screen rectangles into coordinates counted from the virtual desktop's top-left
 * corner, for window snapping and for the preset selection. All of it is computed from the
 * arguments alone, with no shared state.
 */
#include "capture/geometry.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace capture {

using geometry::Rect;

std::optional<Rect> clip_rect_to_capture(const Rect& screen_rect, const Rect& desktop) {
  auto inside = geometry::intersect(screen_rect, desktop);
  if (!inside) return std::nullopt;
  // With a desktop starting at x = -1920, a window at x = -1900 comes out at x = 20. The origin is
  // widened before it is negated, as the lowest 32-bit value has no 32-bit opposite.
  return geometry::translate(*inside, -int64_t{desktop.x}, -int64_t{desktop.y});
}

PayloadWindows window_rects_for_payload(const std::vector<platform::WindowInfo>& snapshot, const Rect& desktop) {
  PayloadWindows out;
  for (const auto& win : snapshot) {
    auto own = clip_rect_to_capture(win.rect, desktop);
    // Measured after clipping: a window 100 pixels wide with 30 of them on the desktop is dropped,
    // along with its children.
    if (!own || own->width < 40 || own->height < 40) continue;
    std::vector<Rect> children;
    for (const auto& child : win.child_rects) {
      // Cut to the parent first, so a child that sticks out gives no snap edge outside its window.
      auto inside = geometry::intersect(child, win.rect);
      if (!inside) continue;
      auto clipped = clip_rect_to_capture(*inside, desktop);
      if (!clipped || *clipped == *own) continue;
      if (std::find(children.begin(), children.end(), *clipped) != children.end()) continue;
      children.push_back(*clipped);
    }
    out.windows.push_back(*own);
    // Pushed together with the window, even when empty, so index i means the same window in both
    // lists.
    out.native_children_by_window.push_back(std::move(children));
  }
  return out;
}

Rect effective_preset_rect(const PendingPresetRect& preset, const Rect& desktop, int32_t cursor_x, int32_t cursor_y) {
  const int64_t W = desktop.width, H = desktop.height;
  auto side = [](uint32_t v, int64_t limit) -> int64_t {
    // A side of 0, or one from 2^31 up that turns negative in the cast, becomes 1. Others are
    // capped at the frame: 5000 on a 1920 wide desktop gives 1920.
    if (static_cast<int32_t>(v) <= 0) return 1;
    return std::min<int64_t>(v, std::max<int64_t>(limit, 1));
  };
  const int64_t w = side(preset.w, W), h = side(preset.h, H);
  // A given coordinate is absolute and loses the origin; the cursor is already relative. Each axis
  // falls back on its own.
  const int64_t x = preset.x ? int64_t{*preset.x} - desktop.x : cursor_x;
  const int64_t y = preset.y ? int64_t{*preset.y} - desktop.y : cursor_y;
  const Rect placed = geometry::from_edges(x, y, x + w, y + h);
  // Inside the capture's frame; a side never exceeds the frame's, so both axes fit.
  return geometry::clamp_into(placed, Rect{0, 0, desktop.width, desktop.height});
}

std::string preset_log_form(const PendingPresetRect& p) {
  auto opt = [](const std::optional<int32_t>& v) { return v ? fmt::format("Some({})", *v) : std::string("None"); };
  return fmt::format("PendingPresetRect {{ x: {}, y: {}, w: {}, h: {} }}", opt(p.x), opt(p.y), p.w, p.h);
}

}  // namespace capture
