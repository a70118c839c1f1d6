/*
 * Turns CSS lengths into physical pixels and derives window corners and centres, doing coordinate
 * sums in 64 bits so that extreme values stop at the 32-bit limits instead of overflowing.
 */
#include "pins/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pins {
namespace {

int32_t saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

int32_t physical_length(double css, double scale) {
  const double v = std::round(css * scale);
  // NaN fails both range tests below and would reach the cast, where converting it is undefined.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

geometry::Point clamp_into_monitor(geometry::Point p, int32_t pw, int32_t ph, const std::optional<geometry::Rect>& monitor) {
  if (!monitor) return p;
  return geometry::clamp_into(geometry::Rect{p.x, p.y, pw, ph}, *monitor).origin();
}

geometry::Point centred_on(geometry::Point c, int32_t pw, int32_t ph) {
  // Uses the same truncated half as window_centre, so the two undo each other short of saturation:
  // width 5 centred on 100 starts at 98, and 98 + 2 is 100.
  return {saturate(int64_t(c.x) - pw / 2), saturate(int64_t(c.y) - ph / 2)};
}

geometry::Point window_centre(geometry::Point p, int32_t pw, int32_t ph) {
  return {saturate(int64_t(p.x) + pw / 2), saturate(int64_t(p.y) + ph / 2)};
}

geometry::Point outer_for_content(geometry::Point content, geometry::Point outer, geometry::Point inner) {
  return {saturate(int64_t(content.x) + outer.x - inner.x), saturate(int64_t(content.y) + outer.y - inner.y)};
}

}  // namespace pins
