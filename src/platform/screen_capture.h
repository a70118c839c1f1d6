#pragma once
// Grabbing the whole virtual desktop and listing the windows a selection can snap to.
//
// Callers see only this interface; the X11 backend lives in linux/, a null backend serves
// tests and sessions without a display. Each backend says what it can do (Capabilities) so
// that callers degrade on purpose.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "common/result.h"

namespace platform {

// Every position and size here is in physical pixels, absolute screen coordinates.

// One top-level window of the snapshot, topmost first.
struct WindowInfo {
  std::vector<geometry::Rect> child_rects;  // visible descendants, clipped to `rect`
  std::string class_name;
  std::string title;
  uint64_t handle = 0;  // the window system's id of the window
  geometry::Rect rect;  // the frame as the user sees it (decorations included)
  uint64_t z_index = 0;
  uint32_t pid = 0;
};

struct Capabilities {
  bool shared_memory_grab = false;   // the grab lands in a segment another process can map
  bool window_list = false;          // snapshot_windows lists real windows
  bool frame_extents = false;        // window rectangles include the window manager's frame
  bool exclude_from_capture = false; // a window can be kept out of grabs (no X11 equivalent)
  bool frozen_desktop = false;       // the last grab can be put on the screen at once (freeze)
};

// Memory the grab writes into. It outlives the backend's switch to a new segment for as long
// as somebody holds it, so a capture's pixels stay valid after the desktop size changed.
class PixelSegment {
 public:
  virtual ~PixelSegment() = default;
  virtual const uint8_t* data() const = 0;
  virtual size_t size() const = 0;
  // A file descriptor over the same memory (memfd) that can be handed to another process,
  // or -1 when the segment is private memory.
  virtual int fd() const = 0;
  // Changes whenever the backend creates a new segment.
  virtual uint64_t generation() const = 0;
};

struct GrabTimings {
  double segment_ms = 0;  // creating the segment (0 when the persistent one was reused)
  double grab_ms = 0;     // the server's copy into the segment
};

// The grab's pixels: bgra8 top-down, stride width × 4, at the start of `segment`.
struct Grab {
  std::shared_ptr<const PixelSegment> segment;
  uint32_t width = 0;
  uint32_t height = 0;
  GrabTimings timings;
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;

  virtual Capabilities capabilities() const = 0;

  // The bounding box of all monitors, or none when it has no area.
  virtual std::optional<geometry::Rect> virtual_desktop() = 0;

  // Every monitor, position and size in physical pixels.
  virtual std::vector<geometry::Rect> monitors() = 0;

  // The segment the next grab of a desktop this size will write into, created now when the
  // size changed. Lets the pixels' reader map the memory before the grab.
  virtual Result<std::shared_ptr<const PixelSegment>> segment_for(uint32_t width, uint32_t height) = 0;

  // Creates the segment for a desktop this size ahead of the first grab and has every page of
  // it written once, where the grabs will write, so that the first capture does not pay for a
  // fresh segment's page faults (tens of milliseconds at 3840×2160). Nothing once the backend
  // has a segment: a capture's pixels are never written over.
  virtual Status warm_segment(uint32_t width, uint32_t height) = 0;

  // Copies the rectangle of the screen into the segment for its size.
  virtual Result<Grab> grab(const geometry::Rect& rect) = 0;

  // Top-level windows in stacking order, topmost first, without `exclude`. Hidden,
  // minimised, desktop and smaller-than-40-pixel windows are left out.
  virtual std::vector<WindowInfo> snapshot_windows(std::optional<uint64_t> exclude) = 0;

  virtual std::optional<geometry::Point> cursor_pos() = 0;

  // Puts the pixels of the last grab on the screen over `rect` at once, in a window of the
  // backend's own above every other: from here the user sees the frozen desktop, whatever the
  // toolkit's windows are still drawing beneath it. Input stays where it was; clicks on the
  // picture reach nothing. Called again while frozen, it shows the newer grab.
  virtual Status freeze(const geometry::Rect& rect) = 0;
  // Takes the frozen desktop away. `raise_first`, a window's id, is put on top of it first, so
  // that the screen goes from the frozen desktop straight to that window. Nothing when not
  // frozen.
  virtual void thaw(std::optional<uint64_t> raise_first) = 0;
  virtual bool frozen() const = 0;
};

// The backend for the current session: X11 when a display can be opened, else the null one.
std::unique_ptr<ScreenCapture> open_screen_capture();

// A backend without a display: a desktop of the given size whose pixels are `fill` (BGRA
// as one little-endian number), no windows, the cursor at `cursor`.
struct NullScreenSetup {
  std::vector<geometry::Rect> monitors = {{0, 0, 1920, 1080}};
  uint32_t fill = 0xff000000;
  std::optional<geometry::Point> cursor = geometry::Point{0, 0};
  std::vector<WindowInfo> windows;
};
std::unique_ptr<ScreenCapture> null_screen_capture(NullScreenSetup setup = {});

// The bounding box of the monitors (none for no monitor or an empty box).
std::optional<geometry::Rect> bounding_box(const std::vector<geometry::Rect>& monitors);

// The monitor containing the point, else the one whose edge is nearest.
std::optional<geometry::Rect> nearest_monitor(const std::vector<geometry::Rect>& monitors, geometry::Point p);

}  // namespace platform
