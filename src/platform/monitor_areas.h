#pragma once
// The monitors as the window system lists them, for placing windows and telling pages where
// the monitors are. The capture reads the same list, so both agree on every monitor, the
// virtual ones too (one wide screen split in two has no output of its own for each half).
#include <vector>

#include "common/geometry.h"

namespace platform {

struct MonitorArea {
  geometry::Rect rect;       // physical pixels
  geometry::Rect work_area;  // the part that panels leave free; the whole monitor without panels
  bool primary = false;
};

// Main thread: reads through the toolkit's own connection. A server without RandR's list of
// monitors gets the toolkit's.
std::vector<MonitorArea> monitor_areas();

}  // namespace platform
