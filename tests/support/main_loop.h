#pragma once
// Waits of the GUI tests, run on the default main loop and bounded by time: `run_until` turns
// the loop until `done()` holds or `limit_ms` has passed and answers `done()`; `run_for` turns
// it for `ms`.
#include <glib.h>

#include <chrono>

template <class Done>
bool run_until(Done done, int limit_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done() && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
  return done();
}

inline void run_for(int ms) {
  run_until([] { return false; }, ms);
}
