#pragma once
// Points, sizes and rectangles in whole pixels, for every layer. Which frame a value is in
// (absolute screen, relative to a capture's origin, logical or physical pixels) is said by
// the name of the function or field that holds it; the value types stay one. Stored and
// page-facing formats spell their own field names at their edges.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace geometry {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size&) const = default;
};

// Origin and size; the right and bottom edges are exclusive.
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Rect&) const = default;

  // 64 bits: an origin near the 32-bit limit plus its size does not wrap.
  int64_t right() const { return int64_t{x} + width; }
  int64_t bottom() const { return int64_t{y} + height; }
  Point origin() const { return {x, y}; }
  Size size() const { return {width, height}; }
};

namespace detail {

inline int32_t saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace detail

// From its edges (right and bottom exclusive); edges the wrong way round give a zero side.
inline Rect from_edges(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return Rect{detail::saturate(left), detail::saturate(top), detail::saturate(std::max<int64_t>(right - left, 0)),
              detail::saturate(std::max<int64_t>(bottom - top, 0))};
}

inline bool empty(const Rect& r) { return r.width <= 0 || r.height <= 0; }

// The common part; nothing when the two do not overlap by at least one pixel.
inline std::optional<Rect> intersect(const Rect& a, const Rect& b) {
  const int64_t left = std::max<int64_t>(a.x, b.x);
  const int64_t top = std::max<int64_t>(a.y, b.y);
  const int64_t right = std::min(a.right(), b.right());
  const int64_t bottom = std::min(a.bottom(), b.bottom());
  if (left >= right || top >= bottom) return std::nullopt;
  return from_edges(left, top, right, bottom);
}

inline bool contains(const Rect& r, Point p) {
  return p.x >= r.x && p.x < r.right() && p.y >= r.y && p.y < r.bottom();
}

// Moves `r` so that it lies inside `bounds` on each axis where it fits; an axis where it is
// larger than `bounds` keeps its place.
inline Rect clamp_into(const Rect& r, const Rect& bounds) {
  auto axis = [](int32_t v, int32_t len, int32_t start, int32_t room) -> int32_t {
    const int64_t last = int64_t{start} + room - len;
    if (last < start) return v;
    return static_cast<int32_t>(std::clamp<int64_t>(v, start, last));
  };
  return Rect{axis(r.x, r.width, bounds.x, bounds.width), axis(r.y, r.height, bounds.y, bounds.height), r.width,
              r.height};
}

// Moved by (dx, dy), saturated to 32 bits.
inline Rect translate(const Rect& r, int64_t dx, int64_t dy) {
  return Rect{detail::saturate(r.x + dx), detail::saturate(r.y + dy), r.width, r.height};
}

// Times a whole-number factor (logical to physical pixels), saturated to 32 bits.
inline Point scale(Point p, int32_t factor) {
  return {detail::saturate(int64_t{p.x} * factor), detail::saturate(int64_t{p.y} * factor)};
}
inline Size scale(Size s, int32_t factor) {
  return {detail::saturate(int64_t{s.width} * factor), detail::saturate(int64_t{s.height} * factor)};
}
inline Rect scale(const Rect& r, int32_t factor) {
  const Point o = scale(r.origin(), factor);
  const Size s = scale(r.size(), factor);
  return Rect{o.x, o.y, s.width, s.height};
}

// Divided by a whole-number factor (physical to logical pixels): the origin rounded down and
// the far edges up, so that the result covers the whole of `r`.
inline Rect unscale(const Rect& r, int32_t factor) {
  if (factor <= 1) return r;
  const auto down = [factor](int64_t v) { return v >= 0 ? v / factor : -((-v + factor - 1) / factor); };
  const auto up = [&](int64_t v) { return -down(-v); };
  return from_edges(down(r.x), down(r.y), up(int64_t{r.x} + r.width), up(int64_t{r.y} + r.height));
}

}  // namespace geometry
