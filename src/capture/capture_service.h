#pragma once
// The capture engine: from a trigger to the announced capture, and the overlay page's
// commands around showing, reporting and hiding it. One instance per process.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "capture/capture_host.h"
#include "capture/gate.h"
#include "capture/payload.h"
#include "capture/shot_buffer.h"
#include "capture/tile_scheme.h"
#include "capture/timing.h"
#include "capture/watchdog.h"

namespace capture {

inline constexpr std::chrono::milliseconds kSharedPrepareDeadline{250};
inline constexpr std::chrono::milliseconds kShowHideDeadline{2000};
// The longest the frozen desktop stands without its overlay: a page that never presents the
// capture must not leave the screen frozen. It is checked once a second, and must be gone
// before a trigger may take the stuck session over: that trigger's grab would copy it.
inline constexpr std::chrono::seconds kFrozenLimit{8};
static_assert(kFrozenLimit + std::chrono::seconds(1) < kStartingTakeOver);
// How long a presented overlay waits for its page's next frame before it comes out from under
// the frozen desktop, and then for that paint on the screen before the report.
inline constexpr std::chrono::milliseconds kUncoverPaintLimit{100};

// The quiet stop of a capture overtaken by a newer one.
inline constexpr const char* kSuperseded = "截图请求已被更新请求取代";

enum class SharedPrepOutcome { Mapped, Legacy, BmpOnly };

struct CaptureOptions {
  // Off: no shared buffer, every capture is drawn from the BMP tiles.
  bool shared_buffer = true;
};

class CaptureService {
 public:
  CaptureService(CaptureHost& host, platform::ScreenCapture& screen, CaptureOptions options = {});

  // Entries of the triggers; a parked, dropped or refused trigger answers success.
  Status trigger_capture(const std::string& source, Clock::time_point trigger_instant);
  Status trigger_capture_copy(const std::string& source, Clock::time_point trigger_instant);
  Status start_capture(std::optional<PendingPresetRect> preset, Clock::time_point trigger_instant,
                       const std::string& source, bool copy_only);

  // Commands of the overlay page.
  void annotator_ready(std::optional<double> prewarm_ms);
  Result<ShowAnnotatorTiming> show_annotator(uint64_t capture_id);
  // Ends the capture the page hides: the one named, else the one open when the call began.
  Status hide_annotator(std::optional<uint64_t> capture_id = std::nullopt);
  void capture_presented(uint64_t capture_id, const FrontendCaptureTiming& timing);

  // The "screenshot" scheme.
  SchemeResponse serve_tile(std::string_view query) { return capture::serve_tile(shots_, query); }

  // Overlay window and page events.
  void on_overlay_close_requested();  // after the host hid the window
  void on_overlay_destroyed();
  void on_page_load(bool started, const std::string& url);
  // Called about once a second on the main loop; reloads a page that never became ready.
  void watchdog_tick(Clock::time_point now = Clock::now());

  CaptureGate& gate() { return gate_; }
  ShotBuffer& shots() { return shots_; }
  std::optional<ScreenshotReady> pending_shot();

  // The copied hand-over for `capture_id` when its page still waits for one.
  void post_copy(uint64_t capture_id);
  void emit_shared_unavailable(uint64_t capture_id);

 private:
  // Has the grab's segment made and written ahead of the first capture.
  void warm_segment();
  SharedPrepOutcome prepare_shared(uint64_t id, uint32_t width, uint32_t height,
                                   std::shared_ptr<const platform::PixelSegment>& segment);
  Status grab_and_announce(uint64_t id, Clock::time_point trigger_instant, const std::string& source,
                           const std::optional<PendingPresetRect>& preset, bool copy_only, bool& announced);
  void freeze(uint64_t id, const geometry::Rect& desk, Clock::time_point trigger);
  // Takes the frozen desktop away, with the overlay on top of it when `overlay_on_top`.
  void thaw(bool overlay_on_top);

  CaptureHost& host_;
  platform::ScreenCapture& screen_;
  CaptureOptions options_;
  CaptureGate gate_;
  ShotBuffer shots_;
  std::mutex pending_mu_;
  std::optional<ScreenshotReady> pending_;
  PageWatchdog watchdog_;
  std::atomic<Clock::rep> frozen_at_{0};  // since the clock's epoch; when the last freeze began
};

}  // namespace capture
