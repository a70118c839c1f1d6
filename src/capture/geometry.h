#pragma once
// Rectangles of the capture: screen rectangles brought into the capture's frame (relative to
// the virtual-desktop origin, clipped to it) for snapping, and the custom shot's preset.
#include <cstdint>
#include <optional>
#include <vector>

#include "common/geometry.h"
#include "platform/screen_capture.h"

namespace capture {

// A selection to start with: absolute screen pixels; no x or y means at the cursor.
struct PendingPresetRect {
  std::optional<int32_t> x;
  std::optional<int32_t> y;
  uint32_t w = 0;
  uint32_t h = 0;
};

// `desktop` is the captured virtual desktop in absolute screen pixels; the rectangles these
// functions give back are relative to its origin (the capture's frame) and lie inside it.
std::optional<geometry::Rect> clip_rect_to_capture(const geometry::Rect& screen_rect, const geometry::Rect& desktop);

struct PayloadWindows {
  std::vector<geometry::Rect> windows;
  std::vector<std::vector<geometry::Rect>> native_children_by_window;
};

// Windows clipped to the capture (at least 40 × 40 left), each with its distinct children.
PayloadWindows window_rects_for_payload(const std::vector<platform::WindowInfo>& snapshot,
                                        const geometry::Rect& desktop);

// The preset placed inside the capture; `cursor` is relative to the origin.
geometry::Rect effective_preset_rect(const PendingPresetRect& preset, const geometry::Rect& desktop, int32_t cursor_x,
                                     int32_t cursor_y);

// The log form of a preset request.
std::string preset_log_form(const PendingPresetRect& preset);

}  // namespace capture
