#pragma once
// The start-up idle gate: background work that would compete with the first capture waits
// until the overlay page is ready and no capture has been open for a while.
#include <chrono>
#include <functional>
#include <string_view>

namespace shell {

// What the gate asks of the capture engine, which installs these when it starts. Until
// then the overlay never counts as ready, so every gate gives up at its limit.
struct IdleProbes {
  std::function<bool()> overlay_ready;  // the overlay page has reported ready
  std::function<bool()> capture_open;   // a capture session is starting or shown
};

void set_idle_probes(IdleProbes probes);

// Polls every 50 ms; true once the overlay is ready and no capture has been open for
// `idle` without interruption; false after `limit`, or at once when the exit begins. The
// limit is waited in two halves, and a quiet stretch counts only within one half: one still
// running at the half-way point starts again from zero.
bool wait_for_idle_gate(std::string_view label, std::chrono::milliseconds idle, std::chrono::milliseconds limit);

// The gate's time: reading the clock, and a pause that answers false when the wait must end
// at once. Tests drive the gate with their own.
struct GateClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<bool(std::chrono::milliseconds)> sleep;
};

bool wait_for_idle_gate(std::string_view label, std::chrono::milliseconds idle, std::chrono::milliseconds limit,
                        const GateClock& clock);

}  // namespace shell
