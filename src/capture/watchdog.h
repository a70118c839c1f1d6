#pragma once
// Notices an overlay page that started loading but never reported ready, so that parked
// triggers are not kept forever: the page is reloaded, with a growing pause between tries.
// The first limit is generous: on a loaded machine a first load can take over 20 s, and a
// reload then starts that work over while a capture may already be waiting for the page.
#include <chrono>
#include <mutex>
#include <optional>

namespace capture {

class PageWatchdog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kFirstLimit{60};
  static constexpr std::chrono::seconds kLongestLimit{300};

  void page_loading(Clock::time_point now);
  void page_ready();
  // True when the page has been loading past its limit; the caller reloads it. The next
  // limit doubles until the page reports ready.
  bool reload_due(Clock::time_point now);
  int reloads() const;

 private:
  mutable std::mutex mu_;
  std::optional<Clock::time_point> waiting_since_;
  std::chrono::seconds limit_ = kFirstLimit;
  int reloads_ = 0;
};

}  // namespace capture
