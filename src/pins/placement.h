#pragma once
// Where a pin window goes: sizes from CSS to physical pixels and the clamp into a monitor.
#include <cstdint>
#include <optional>

#include "pins/pin_host.h"

namespace pins {

// css × scale rounded half away from zero, saturated to 32 bits; not a number gives 0.
int32_t physical_length(double css, double scale);

// Moves (x, y) so that a pw × ph window lies inside the monitor on each axis where it fits;
// an axis where the window is larger than the monitor is left alone. No monitor: no change.
geometry::Point clamp_into_monitor(geometry::Point p, int32_t pw, int32_t ph, const std::optional<geometry::Rect>& monitor);

// The top-left corner that centres a pw × ph window on `centre` (halves toward zero).
geometry::Point centred_on(geometry::Point centre, int32_t pw, int32_t ph);

// The centre of a pw × ph window at top-left `p` (halves toward zero).
geometry::Point window_centre(geometry::Point p, int32_t pw, int32_t ph);

// Where the window's outer corner goes so that its content starts at `content`, given the
// outer and inner (content) positions read from the placed window.
geometry::Point outer_for_content(geometry::Point content, geometry::Point outer, geometry::Point inner);

}  // namespace pins
