#pragma once
// What the recording overlay needs of the windowing shell: whether a window exists and which
// part of it takes the mouse. The shell provides it at start-up; tests provide a fake.
#include <optional>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "common/result.h"

namespace recording {

class OverlayHost {
 public:
  virtual ~OverlayHost() = default;
  virtual bool window_exists(const std::string& label) = 0;
  // Only `area` (absolute screen, physical pixels) takes the mouse; everything else passes it
  // to the windows below. Without an area the whole window takes the mouse.
  virtual Status set_input_area(const std::string& label, std::optional<geometry::Rect> area) = 0;
  // Only `areas` of the window are drawn where the desktop cannot show a window's see-through
  // parts (no compositor); without areas the whole window again. A no-op where it can.
  virtual Status set_visible_areas(const std::string& label, std::optional<std::vector<geometry::Rect>> areas) = 0;
};

}  // namespace recording
