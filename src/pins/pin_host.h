#pragma once
// What pins need of the windowing shell: pin windows by label, their geometry in physical
// pixels, the monitors and the mouse pointer. The shell provides it at start-up; tests
// provide a fake. Any thread: the shell's side carries each call to the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/geometry.h"

namespace pins {

// Positions and sizes are physical pixels in absolute screen coordinates, as the capture
// layer counts them.
class PinHost {
 public:
  virtual ~PinHost() = default;

  // Builds the hidden pin window for `label` showing "pin.html?<query>"; the error is the
  // shell's text.
  virtual Status create_window(const std::string& label, const std::string& query) = 0;
  virtual bool window_exists(const std::string& label) = 0;
  virtual std::vector<std::string> window_labels() = 0;

  virtual Result<double> scale_factor(const std::string& label) = 0;
  virtual Result<geometry::Point> outer_position(const std::string& label) = 0;
  virtual Result<geometry::Point> inner_position(const std::string& label) = 0;
  virtual Result<geometry::Size> outer_size(const std::string& label) = 0;
  virtual Result<bool> visible(const std::string& label) = 0;

  virtual Status set_logical_size(const std::string& label, double w, double h) = 0;
  virtual Status set_physical_size(const std::string& label, int32_t w, int32_t h) = 0;
  virtual Status set_physical_position(const std::string& label, int32_t x, int32_t y) = 0;
  virtual Status show(const std::string& label) = 0;
  virtual Status hide(const std::string& label) = 0;
  virtual Status focus(const std::string& label) = 0;
  virtual Status destroy(const std::string& label) = 0;
  // Lets the mouse through the window to what lies below (true), or gives it back.
  virtual Status set_click_through(const std::string& label, bool through) = 0;

  virtual std::optional<geometry::Rect> monitor_at(geometry::Point point) = 0;
  virtual std::optional<geometry::Rect> primary_monitor() = 0;
  // (0, 0) when the pointer cannot be read.
  virtual geometry::Point cursor_pos() = 0;

  // One analytics event without properties; failures are dropped.
  virtual void send_event(const std::string& name) = 0;
};

}  // namespace pins
