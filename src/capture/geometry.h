#pragma once
// Rectangles of the capture: screen rectangles brought into the capture's frame (relative to
// the virtual-desktop origin, clipped to it) for snapping, and the custom shot's preset.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/screen_capture.h"

namespace capture {

// Relative to the virtual-desktop origin, physical pixels.
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  bool operator==(const Rect&) const = default;
};

// The capture's origin and size.
struct CaptureFrame {
  int32_t ox = 0;
  int32_t oy = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// A selection to start with: absolute screen pixels; no x or y means at the cursor.
struct PendingPresetRect {
  std::optional<int32_t> x;
  std::optional<int32_t> y;
  uint32_t w = 0;
  uint32_t h = 0;
};

std::optional<Rect> clip_rect_to_capture(const platform::ScreenRect& r, const CaptureFrame& f);

struct PayloadWindows {
  std::vector<Rect> windows;
  std::vector<std::vector<Rect>> native_children_by_window;
};

// Windows clipped to the capture (at least 40 × 40 left), each with its distinct children.
PayloadWindows window_rects_for_payload(const std::vector<platform::WindowInfo>& snapshot, const CaptureFrame& f);

// The preset placed inside the capture; `cursor` is relative to the origin.
Rect effective_preset_rect(const PendingPresetRect& preset, const CaptureFrame& f, int32_t cursor_x, int32_t cursor_y);

// The log form of a preset request.
std::string preset_log_form(const PendingPresetRect& preset);

}  // namespace capture
