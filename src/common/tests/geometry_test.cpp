/*
 * Checks the rectangle arithmetic with tables of cases and single expectations. Beside ordinary
 * values, the cases sit on exclusive edges, on empty or reversed sides and at the ends of the
 * 32-bit range, where a sum has to be made in 64 bits or saturate.
 */
#include "common/geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using geometry::Point;
using geometry::Rect;
using geometry::Size;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(Geometry, IntersectTable) {
  struct Case {
    std::string name;
    Rect a, b;
    std::optional<Rect> want;
  };
  // In the last case the right edges are kMax + 95 and kMax - 2; the smaller one less the left
  // edge kMax - 5 leaves a width of 3.
  const std::vector<Case> cases = {
      {"overlap", {0, 0, 100, 100}, {50, 60, 100, 100}, Rect{50, 60, 50, 40}},
      {"inside", {-10, -10, 500, 500}, {1, 2, 3, 4}, Rect{1, 2, 3, 4}},
      {"touching edges share nothing", {0, 0, 10, 10}, {10, 0, 10, 10}, std::nullopt},
      {"apart", {0, 0, 10, 10}, {20, 20, 5, 5}, std::nullopt},
      {"one column", {0, 0, 10, 10}, {9, -5, 10, 30}, Rect{9, 0, 1, 10}},
      {"empty side", {0, 0, 0, 10}, {0, 0, 10, 10}, std::nullopt},
      {"negative side", {5, 5, -3, 10}, {0, 0, 10, 10}, std::nullopt},
      {"far right does not wrap", {kMax - 5, 0, 100, 10}, {kMax - 10, 0, 8, 10}, Rect{kMax - 5, 0, 3, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(geometry::intersect(c.a, c.b), c.want) << c.name;
    // The common part must not depend on the order of the arguments.
    EXPECT_EQ(geometry::intersect(c.b, c.a), c.want) << c.name << " (swapped)";
  }
}

TEST(Geometry, ContainsTable) {
  // Covers x from -100 to -51 and y from 20 to 49.
  const Rect r{-100, 20, 50, 30};
  struct Case {
    Point p;
    bool want;
  };
  const std::vector<Case> cases = {
      {{-100, 20}, true}, {{-51, 49}, true},                       // the corners that belong
      {{-50, 20}, false}, {{-100, 50}, false},                     // right and bottom are exclusive
      {{-101, 30}, false}, {{-70, 19}, false}, {{0, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(geometry::contains(r, c.p), c.want) << c.p.x << "," << c.p.y;
  EXPECT_FALSE(geometry::contains(Rect{0, 0, 0, 0}, {0, 0}));
  // The right edge is kMax + 9, which only a 64-bit sum can hold, so kMax itself lies inside.
  EXPECT_TRUE(geometry::contains(Rect{kMax - 1, 0, 10, 1}, {kMax, 0}));
}

TEST(Geometry, ClampIntoTable) {
  const Rect monitor{1920, 0, 1280, 1024};
  struct Case {
    std::string name;
    Rect r;
    Point want;
  };
  // The last start that fits is the bounds' start plus their length less the rectangle's: 1920 +
  // 1280 - 200 = 3000 across and 1024 - 100 = 924 down. A width of 1300 puts it at 1900, before
  // 1920, so x stays while y is still clamped.
  const std::vector<Case> cases = {
      {"inside stays", {2000, 100, 200, 100}, {2000, 100}},
      {"past the right and bottom", {3150, 1000, 200, 100}, {3000, 924}},
      {"before the left and top", {1800, -50, 200, 100}, {1920, 0}},
      {"exactly fitting", {0, 0, 1280, 1024}, {1920, 0}},
      {"wider than the monitor keeps x", {100, 2000, 1300, 100}, {100, 924}},
      {"taller than the monitor keeps y", {5000, -7, 10, 2000}, {3190, -7}},
  };
  for (const auto& c : cases) {
    const Rect out = geometry::clamp_into(c.r, monitor);
    EXPECT_EQ(out.origin(), c.want) << c.name;
    // Clamping moves a rectangle and never resizes it, even one that does not fit.
    EXPECT_EQ(out.size(), c.r.size()) << c.name;
  }
  // Bounds at the end of the 32-bit range: the last start is computed without wrapping.
  EXPECT_EQ(geometry::clamp_into(Rect{kMax, 0, 10, 1}, Rect{kMax - 100, 0, 100, 1}).x, kMax - 10);
}

TEST(Geometry, ScaleTranslateAndEdgesSaturate) {
  EXPECT_EQ(geometry::scale(Rect{-3, 4, 100, 50}, 2), (Rect{-6, 8, 200, 100}));
  // Doubling gives one more than kMax and two less than kMin, so each side stops at its limit.
  EXPECT_EQ(geometry::scale(Point{kMax / 2 + 1, kMin / 2 - 1}, 2), (Point{kMax, kMin}));
  EXPECT_EQ(geometry::scale(Size{7, 0}, 3), (Size{21, 0}));
  EXPECT_EQ(geometry::translate(Rect{10, 10, 5, 5}, -30, 2), (Rect{-20, 12, 5, 5}));
  // Only the origin saturates; the size is kept.
  EXPECT_EQ(geometry::translate(Rect{kMax - 1, kMin + 1, 5, 5}, 10, -10), (Rect{kMax, kMin, 5, 5}));
  EXPECT_EQ(geometry::from_edges(-10, 5, 30, 25), (Rect{-10, 5, 40, 20}));
  // Reversed edges keep left and top as the origin and give zero sides, not negative ones.
  EXPECT_EQ(geometry::from_edges(10, 10, 0, 5), (Rect{10, 10, 0, 0}));
  // The true width, kMax - kMin, is about twice what the field can hold.
  EXPECT_EQ(geometry::from_edges(kMin, 0, kMax, 1).width, kMax);
  EXPECT_EQ((Rect{kMax, kMax, kMax, kMax}).bottom(), int64_t{kMax} * 2);
}

// Physical to logical pixels: what is left covers the whole physical rectangle.
TEST(Geometry, UnscaleCoversTheWholeRectangle) {
  EXPECT_EQ(geometry::unscale(Rect{0, 0, 3840, 2160}, 2), (Rect{0, 0, 1920, 1080}));
  // x runs from 1921 to 2022: 960.5 rounds down to 960 and the far edge is 1011, so the width is
  // 51, not 101 / 2. y runs from 3 to 10, giving 1 to 5.
  EXPECT_EQ(geometry::unscale(Rect{1921, 3, 101, 7}, 2), (Rect{960, 1, 51, 4}));
  // Rounding down goes away from zero below it: -3 / 2 becomes -2, while the far edge 1 / 2 rounds
  // up to 1, a width of 3.
  EXPECT_EQ(geometry::unscale(Rect{-3, -4, 4, 4}, 2), (Rect{-2, -2, 3, 2}));
  EXPECT_EQ(geometry::unscale(Rect{-32000, 5, 10, 10}, 1), (Rect{-32000, 5, 10, 10}));
}

}  // namespace
