#pragma once
// What happens on the way out, after the event loop has ended: the exit steps in their
// order, then the windows, background threads and pools are stopped within a time limit.
#include <chrono>

namespace shell {

// The exit steps (session end, silent update, usage flush, exit event, analytics flush).
void run_exit_steps(std::chrono::steady_clock::time_point session_start);

// Closes windows and stops background work; bounded by `limit` in all. False when some work
// was still running at the limit.
bool tear_down(std::chrono::milliseconds limit);

}  // namespace shell
