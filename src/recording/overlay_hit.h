#pragma once
// The overlay while a region is recorded: only the recording bar (or the result card) takes
// the mouse, everything else reaches the windows below.
//
// X11 can shape a window's input, so the shape itself follows the bar: the server decides
// per click, with no polling of the cursor and no window of time in which a click lands on
// the wrong side. X11 has no way to keep a window out of other programs' screen grabs; the
// overlay stays out of the recording because only the region is recorded and the frame and
// the bar stay outside of it. Without a compositor the overlay cannot be see-through, so
// there it is cut down to the bar and the frame's ring.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/geometry.h"
#include "common/result.h"
#include "recording/overlay_host.h"

namespace recording {

inline constexpr const char* kOverlayLabel = "annotator";

void install_overlay_host(std::shared_ptr<OverlayHost> host);

// The rectangle as the page sends it: x + w and y + h wrap in 32 bits, and a rectangle whose
// edges cross holds no point.
std::optional<geometry::Rect> hit_rect(int32_t x, int32_t y, uint32_t w, uint32_t h);

// The thin ring just outside `region` where the page draws the recording frame.
std::vector<geometry::Rect> frame_ring(const geometry::Rect& region, int32_t width);

// "标注窗口不存在" when there is no overlay window; the mouse then stays as it was. `frame`
// is the recorded region, whose frame stays on screen; `shown` the part of the hit area that
// stays on screen (the bar without the margin around it), else the whole hit area.
Status enter_record_overlay(int32_t x, int32_t y, uint32_t w, uint32_t h,
                            std::optional<geometry::Rect> frame = std::nullopt,
                            std::optional<geometry::Rect> shown = std::nullopt);
// The whole overlay takes the mouse again. Never fails.
void leave_record_overlay();
// While the bar is dragged the whole overlay takes the mouse. Never fails.
void pause_overlay_hit();

// Whether the hit area is in force (for tests and the log).
bool overlay_running();

}  // namespace recording
