#pragma once
// Durations in log lines: a number with the largest unit that keeps it at 1 or more
// (s, ms, µs, ns), trailing zeros dropped.
#include <chrono>
#include <string>

namespace durations {

std::string text(std::chrono::nanoseconds d);

// Milliseconds as a floating-point number, the unit of every timing record.
inline double to_ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace durations
