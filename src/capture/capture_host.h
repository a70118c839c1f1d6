#pragma once
// What the capture engine needs of the rest of the program: the overlay window, events to
// the pages, the pixels' way into the overlay page, settings and counters. The shell
// implements it; tests use a fake.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/screen_capture.h"

namespace capture {

class PixelSource;

// The reply of the main-thread show.
struct ShowOutcome {
  Status result;  // an error text of the show, or success
  double queue_ms = 0;
  double window_ms = 0;
  double activation_ms = 0;
  double total_ms = 0;
};

// The reply of a main-thread hide that got as far as hiding.
struct HideOutcome {
  std::optional<uint32_t> cloaked_after;
  std::string mode;  // "dwm-cloak" (the nearest X11 step is an unmap with compositing
                     // bypass), "legacy-fallback", "already-hidden"
  double queue_ms = 0, cloak_ms = 0, flush_ms = 0, hide_ms = 0, uncloak_ms = 0, total_ms = 0;
  bool visible_before = false, cloaked = false, flushed = false, uncloaked = true;
};

// The reply of a main-thread hide: its error text, or how it went.
struct HideReply {
  Status error;
  HideOutcome outcome;
};

// How a main-thread task ended for the waiting side.
enum class WaitEnd { Replied, TimedOut, Closed, PostFailed };

template <class T>
struct MainThreadReply {
  WaitEnd end = WaitEnd::Replied;
  std::string error;  // the post's error text for PostFailed
  T value{};
  double dispatch_ms = 0;  // how long posting took
};

// Handing a capture's pixels to the overlay page as a shared buffer.
struct SharedPost {
  uint64_t capture_id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::shared_ptr<const platform::PixelSegment> segment;  // the memory the page maps
};

enum class UiaSend { Taken, Refused, Absent };

class CaptureHost {
 public:
  virtual ~CaptureHost() = default;

  // The overlay window "annotator", taken or created; the creation's error text.
  virtual Status ensure_overlay() = 0;
  virtual bool overlay_exists() = 0;
  // False when the window is missing or the query fails.
  virtual bool overlay_visible() = 0;
  // The window system's id of the overlay, to keep it out of the window snapshot.
  virtual std::optional<uint64_t> overlay_native_id() = 0;
  // Places the overlay's client area on the rectangle; true when it had to move or resize.
  virtual bool fit_overlay(const geometry::Rect& rect) = 0;

  // Emits an event with a JSON payload to every page.
  virtual Status emit(const std::string& event, const std::string& payload_json) = 0;

  // Hands the segment (before the grab) to the page's process on the main thread, so that it
  // is mapped there when the pixels arrive; waits up to `deadline` for the post. The reply is
  // the post's error text or success.
  virtual MainThreadReply<Status> post_shared_mapped(const SharedPost& post, std::chrono::milliseconds deadline) = 0;
  // After the grab filled that segment: tells the page's process to hand the page the frame.
  // Without waiting; a failure on the main thread is logged there and answered with
  // "screenshot-shared-unavailable" for the id.
  virtual void deliver_shared_frame(const SharedPost& post) = 0;
  // Posts a private copy of the pixels (after the grab) to the page without waiting. The
  // answer is the error of posting the task; a failure on the main thread is logged there and
  // answered with "screenshot-shared-unavailable" for the id.
  virtual Status post_shared_copy(uint64_t capture_id, uint32_t width, uint32_t height,
                                  std::shared_ptr<const PixelSource> pixels) = 0;

  // `beneath_frozen`: the screen shows the frozen desktop above every window, so the overlay
  // goes into place beneath it at once; otherwise it comes into view on a frame its page
  // paints after the request.
  virtual MainThreadReply<ShowOutcome> show_overlay(std::chrono::milliseconds deadline, bool beneath_frozen) = 0;
  virtual MainThreadReply<HideReply> hide_overlay(std::chrono::milliseconds deadline) = 0;

  // Runs `then` once the overlay has painted itself on the screen next (at most `limit` from
  // now), on the thread that paints it.
  virtual void after_overlay_paint(std::function<void()> then, std::chrono::milliseconds limit) = 0;

  virtual bool detect_ui_element() = 0;
  virtual UiaSend send_uia_prepare(std::vector<platform::WindowInfo> windows, uint64_t capture_id,
                                   geometry::Point cursor, bool detect) = 0;

  // Counters of other subsystems.
  virtual void count_feature_call(const std::string& mode, const std::string& source, const std::string& result,
                                  uint32_t width, uint32_t height) = 0;
  virtual void count_capture_success() = 0;  // usage "feature.capture" and the session's capture count
  virtual void report_capture_failure(const std::string& error) = 0;

  // Runs a task detached (the replay of a parked trigger).
  virtual void spawn(std::function<void()> task) = 0;
  // Reloads the overlay page (the watchdog's remedy).
  virtual void reload_overlay_page() = 0;
};

}  // namespace capture
