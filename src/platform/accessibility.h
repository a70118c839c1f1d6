#pragma once
// Other programs' UI elements through the desktop's accessibility service: the top-level
// element of a window and, from an element, its child under a point. On Linux this is
// AT-SPI over its own D-Bus bus; tests use a fake.
//
// Every call asks another program and may wait for it; each one is bounded by the limit the
// tree was opened with, and a call that ran into it says so (`timed_out`), so that callers
// stop asking a program that does not answer.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/geometry.h"
#include "common/result.h"

namespace platform {

// One element of another program, with its extents (physical pixels, absolute screen
// coordinates) as read when it was fetched. Used and released on the thread that fetched it.
class AccessibleElement {
 public:
  virtual ~AccessibleElement() = default;
  virtual geometry::Rect rect() const = 0;
};
using Element = std::shared_ptr<const AccessibleElement>;

// An element, none (the program exposes nothing there), or why the call failed.
struct ElementAnswer {
  Element element;
  Status error;
  bool timed_out = false;
};

class AccessibilityTree {
 public:
  virtual ~AccessibilityTree() = default;
  // Reaches the accessibility service; the reason when there is none.
  virtual Status connect() = 0;
  // Forgets what was learnt about the running programs (a new capture).
  virtual void forget_programs() = 0;
  // The top-level element of process `pid` that best covers `frame`.
  virtual ElementAnswer window_element(uint32_t pid, const geometry::Rect& frame) = 0;
  // The child of `parent` under the point (absolute screen pixels).
  virtual ElementAnswer child_at(const AccessibleElement& parent, geometry::Point p) = 0;
};

// The AT-SPI tree; `call_limit` bounds every call to another program.
std::unique_ptr<AccessibilityTree> open_accessibility_tree(std::chrono::milliseconds call_limit);

}  // namespace platform
