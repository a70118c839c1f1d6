/*
 * Decides whether a stored window geometry still fits today's monitors. The public functions all
 * go through one point test, and the two that take a geometry first reduce it to its middle. A
 * restore keeps the stored position and adjusts only the size.
 */
#include "shell/settings_window_placement.h"

#include <algorithm>
#include <cstdint>

namespace shell {
namespace {

// The first match wins where monitors overlap, and the pointer leads into the caller's vector. A
// monitor at x 0 of width 1920 holds 1919 but not 1920.
const geometry::Rect* monitor_at(int64_t px, int64_t py, const std::vector<geometry::Rect>& monitors) {
  for (const auto& m : monitors) {
    if (m.x <= px && px < int64_t{m.x} + m.width && m.y <= py && py < int64_t{m.y} + m.height) return &m;
  }
  return nullptr;
}

// In 64 bits: a stored width near 2^32 must not wrap the middle back onto a monitor.
std::pair<int64_t, int64_t> middle(const settings::WindowGeometry& g) {
  return {int64_t{g.x} + int64_t{g.w} / 2, int64_t{g.y} + int64_t{g.h} / 2};
}

}  // namespace

bool point_on_monitors(int px, int py, const std::vector<geometry::Rect>& monitors) {
  return monitor_at(px, py, monitors) != nullptr;
}

bool geometry_on_monitors(const settings::WindowGeometry& g, const std::vector<geometry::Rect>& monitors) {
  const auto [mx, my] = middle(g);
  return monitor_at(mx, my, monitors) != nullptr;
}

std::optional<settings::WindowGeometry> settings_window_restore(const std::optional<settings::WindowGeometry>& stored,
                                                                const std::vector<geometry::Rect>& monitors,
                                                                int min_width, int min_height) {
  if (!stored) return std::nullopt;
  const auto [mx, my] = middle(*stored);
  const geometry::Rect* m = monitor_at(mx, my, monitors);
  if (!m) return std::nullopt;
  settings::WindowGeometry g = *stored;
  // std::clamp needs ordered bounds, hence the max: with a minimum of 800 on a 640 wide monitor
  // the result is 800.
  const auto clamp = [](uint32_t v, int lo, int hi) {
    return static_cast<uint32_t>(std::clamp<int64_t>(v, lo, std::max(lo, hi)));
  };
  g.w = clamp(g.w, min_width, m->width);
  g.h = clamp(g.h, min_height, m->height);
  return g;
}

}  // namespace shell
