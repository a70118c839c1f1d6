#pragma once
// What the custom shot needs of the windows and the desktop. The shell implements it on the
// main thread; tests use a fake. Failures of the window operations are the callers' to
// ignore, as the custom shot goes on without them.
#include <functional>
#include <optional>

#include "common/geometry.h"
#include "common/result.h"

namespace custom_shot {

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual bool window_exists() = 0;
  // Builds the window hidden (its kind's options); the build error text.
  virtual Status build_window() = 0;
  // The user's close runs `on_close` instead of destroying the window.
  virtual Status set_close_handler(std::function<void()> on_close) = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status focus() = 0;
  virtual Result<bool> visible() = 0;
  virtual Result<geometry::Size> outer_size() = 0;
  virtual Status move_to(geometry::Point physical) = 0;
  // Tells every page (only the custom-shot page listens) that the window was brought back.
  virtual Status emit_refresh() = 0;

  // Physical pixels, absolute screen coordinates.
  virtual std::optional<geometry::Rect> virtual_desktop() = 0;
  virtual std::optional<geometry::Rect> monitor_at_cursor() = 0;
};

}  // namespace custom_shot
