#pragma once
// Where the settings window opens: its stored geometry when that still lies on a monitor,
// otherwise the centred default. No toolkit here.
#include <optional>
#include <vector>

#include "common/geometry.h"
#include "settings/settings.h"

namespace shell {

// Whether (px, py) lies on one of the monitors (left and top edges inside, right and bottom
// outside).
bool point_on_monitors(int px, int py, const std::vector<geometry::Rect>& monitors);

// The middle of a stored geometry: x + w / 2, y + h / 2 in whole numbers.
bool geometry_on_monitors(const settings::WindowGeometry& g, const std::vector<geometry::Rect>& monitors);

// The geometry to restore, or nothing for the centred default: nothing when none is stored
// or its middle lies on no monitor. The size is kept within [minimum, the size of the
// monitor that holds the middle], so a stored size the user cannot reach (a smaller monitor
// now, or a hand-edited file) never opens a window larger than its screen.
std::optional<settings::WindowGeometry> settings_window_restore(const std::optional<settings::WindowGeometry>& stored,
                                                                const std::vector<geometry::Rect>& monitors,
                                                                int min_width, int min_height);

}  // namespace shell
