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

// One axis of the clamp: start `v`, length `len`, monitor start `m` and length `mlen`.
int32_t clamp_axis(int32_t v, int32_t len, int32_t m, int32_t mlen) {
  const int64_t max = int64_t(m) + mlen - len;
  if (max < m) return v;
  if (v < m) return m;
  return static_cast<int32_t>(std::min<int64_t>(v, max));
}

}  // namespace

int32_t physical_length(double css, double scale) {
  const double v = std::round(css * scale);
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

ScreenPoint clamp_into_monitor(ScreenPoint p, int32_t pw, int32_t ph, const std::optional<ScreenRect>& monitor) {
  if (!monitor) return p;
  return {clamp_axis(p.x, pw, monitor->x, monitor->width), clamp_axis(p.y, ph, monitor->y, monitor->height)};
}

ScreenPoint centred_on(ScreenPoint c, int32_t pw, int32_t ph) {
  return {saturate(int64_t(c.x) - pw / 2), saturate(int64_t(c.y) - ph / 2)};
}

ScreenPoint window_centre(ScreenPoint p, int32_t pw, int32_t ph) {
  return {saturate(int64_t(p.x) + pw / 2), saturate(int64_t(p.y) + ph / 2)};
}

ScreenPoint outer_for_content(ScreenPoint content, ScreenPoint outer, ScreenPoint inner) {
  return {saturate(int64_t(content.x) + outer.x - inner.x), saturate(int64_t(content.y) + outer.y - inner.y)};
}

}  // namespace pins
