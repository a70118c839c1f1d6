/*
 * Formats a duration by integer arithmetic alone, so no digit is lost to rounding: text picks the
 * unit and fixed writes the number.
 */
#include "common/durations.h"

#include <cstdint>

#include <fmt/format.h>

namespace durations {
namespace {

// whole.fraction with `digits` fraction digits, trailing zeros and a bare point removed.
std::string fixed(uint64_t ns, uint64_t unit, int digits, const char* suffix) {
  uint64_t whole = ns / unit, frac = ns % unit;
  std::string text = std::to_string(whole);
  if (frac != 0) {
    // Leading zeros must stay: 1050 ns leaves 50 of 1000, padded to "050", giving "1.05µs".
    // `digits` has to match the zeros in `unit`.
    std::string f = fmt::format("{:0{}}", frac, digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return text + suffix;
}

}  // namespace

std::string text(std::chrono::nanoseconds d) {
  // A negative duration reads "0ns".
  uint64_t ns = d.count() < 0 ? 0 : static_cast<uint64_t>(d.count());
  if (ns >= 1'000'000'000) return fixed(ns, 1'000'000'000, 9, "s");
  if (ns >= 1'000'000) return fixed(ns, 1'000'000, 6, "ms");
  if (ns >= 1'000) return fixed(ns, 1'000, 3, "µs");
  return std::to_string(ns) + "ns";
}

}  // namespace durations
