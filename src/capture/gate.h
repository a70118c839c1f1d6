#pragma once
// Whether a trigger may become a capture: the page-ready check with its one parked trigger,
// the capture ids, and the one-capture-at-a-time session with its take-over rules.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "capture/geometry.h"

namespace capture {

using Clock = std::chrono::steady_clock;

enum class CapturePhase { Idle, Starting, Showing };
const char* phase_name(CapturePhase phase);

struct CaptureSession {
  std::string source;
  Clock::time_point phase_started{};
  Clock::time_point trigger_instant{};
  uint64_t capture_id = 0;
  CapturePhase phase = CapturePhase::Idle;
  // The page asked to hide the capture: it is ending, and a trigger now waits for the end.
  bool finishing = false;
};

// One trigger, as it arrived; a parked trigger is replayed with exactly these values.
struct ParkedCapture {
  std::string source;
  std::optional<PendingPresetRect> preset;
  Clock::time_point trigger_instant{};
  bool copy_only = false;
};

struct CaptureEngine {
  std::optional<ParkedCapture> parked;
  bool page_ready = false;
};

// A session starting for this long without being shown is taken over by the next trigger.
inline constexpr std::chrono::seconds kStartingTakeOver{10};

class CaptureGate {
 public:
  // Passes when the page is ready; else parks the first trigger and drops later ones.
  bool admit_or_park(const ParkedCapture& trigger);

  // Every trigger that passed the engine check takes an id here, even when the gate refuses it.
  uint64_t take_capture_id() { return next_capture_id_.fetch_add(1); }

  // Opens a session for `id` or refuses. `overlay_visible` is asked, without a lock held, only
  // for a session marked as showing; a failed query is "not visible".
  bool try_open(uint64_t id, std::string_view source, Clock::time_point trigger_instant,
                const std::function<bool()>& overlay_visible, Clock::time_point now = Clock::now());

  // Ends the session; with an id only when it is the current one. Answers the trigger that
  // arrived while the session was finishing, taken out, when this call ended it.
  std::optional<ParkedCapture> end(std::optional<uint64_t> id, std::string_view reason);
  // The capture `id` is being hidden: a trigger from now until its end is kept, not dropped.
  void mark_finishing(uint64_t id);
  // While the session finishes, keeps the first trigger for its end and answers true.
  bool defer_while_finishing(const ParkedCapture& trigger);
  // The hide did not end the session: the capture stays, and so does its refusal of triggers.
  void finishing_failed(uint64_t id);
  void mark_shown(uint64_t id);
  void mark_not_ready(std::string_view reason);
  // The page reported ready: returns the parked trigger (taken out).
  std::optional<ParkedCapture> mark_ready();

  CaptureSession session() const;
  bool page_ready() const;

  std::atomic<uint64_t> latest_capture_id{0};
  std::atomic<bool> shared_listener_ready{false};

 private:
  mutable std::mutex session_mu_;
  CaptureSession session_;
  std::optional<ParkedCapture> after_end_;  // under session_mu_
  mutable std::mutex engine_mu_;
  CaptureEngine engine_;
  std::atomic<uint64_t> next_capture_id_{1};
};

}  // namespace capture
