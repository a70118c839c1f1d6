/*
 * Times one page load under a mutex and reports when it has run past a limit that grows with each
 * reload.
 */
#include "capture/watchdog.h"

#include <algorithm>

namespace capture {

void PageWatchdog::page_loading(Clock::time_point now) {
  std::lock_guard lock(mu_);
  if (!waiting_since_) waiting_since_ = now;  // a reload we asked for keeps the running clock
}

void PageWatchdog::page_ready() {
  std::lock_guard lock(mu_);
  waiting_since_.reset();
  limit_ = kFirstLimit;
}

bool PageWatchdog::reload_due(Clock::time_point now) {
  std::lock_guard lock(mu_);
  if (!waiting_since_ || now - *waiting_since_ < limit_) return false;
  waiting_since_ = now;
  // Without a ready report, successive waits are 60, 120, 240 and then 300 seconds, since doubling
  // 240 meets the cap.
  limit_ = std::min(limit_ * 2, kLongestLimit);
  ++reloads_;
  return true;
}

int PageWatchdog::reloads() const {
  std::lock_guard lock(mu_);
  return reloads_;
}

}  // namespace capture
