/*
 * Checks the integer geometry of pin placement: scaling lengths to physical pixels, clamping a pin
 * into a monitor, and converting between centres and corners. Results are compared exactly, so a
 * changed rounding rule shows up as a one-pixel difference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pins/placement.h"

namespace pins {
namespace {

TEST(Placement, PhysicalLengthRoundsHalvesAwayAndSaturates) {
  EXPECT_EQ(physical_length(100.5, 1.0), 101);
  EXPECT_EQ(physical_length(100.4, 1.0), 100);
  // The product 300.5 is what gets rounded; rounding 150.25 before scaling would give 300.
  EXPECT_EQ(physical_length(150.25, 2.0), 301);
  EXPECT_EQ(physical_length(-2.5, 1.0), -3);
  EXPECT_EQ(physical_length(std::nan(""), 1.0), 0);
  EXPECT_EQ(physical_length(1e12, 1.0), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(physical_length(-1e12, 1.0), std::numeric_limits<int32_t>::min());
}

TEST(Placement, ClampKeepsThePinInsideItsMonitorWhereItFits) {
  const geometry::Rect m{0, 0, 1920, 1080};
  // Each axis is clamped separately: 1800 + 200 passes 1920, so x becomes 1920 - 200 = 1720.
  struct Case {
    const char* what;
    geometry::Point p;
    int32_t w, h;
    geometry::Point want;
  } cases[] = {
      {"inside stays", {100, 100}, 200, 100, {100, 100}},
      {"past the right edge is pushed left", {1800, 100}, 200, 100, {1720, 100}},
      {"above the top is pushed down", {100, -50}, 200, 100, {100, 0}},
      {"wider than the monitor keeps its x", {-300, 100}, 2500, 100, {-300, 100}},
      {"taller than the monitor keeps its y", {100, 1050}, 200, 2000, {100, 1050}},
  };
  for (const auto& c : cases) EXPECT_EQ(clamp_into_monitor(c.p, c.w, c.h, m), c.want) << c.what;
  // A second monitor to the left, with negative coordinates.
  EXPECT_EQ(clamp_into_monitor({-2000, 10}, 100, 100, geometry::Rect{-1920, 0, 1920, 1080}), (geometry::Point{-1920, 10}));
  EXPECT_EQ(clamp_into_monitor({5000, 5000}, 10, 10, std::nullopt), (geometry::Point{5000, 5000}));
}

TEST(Placement, CentresRoundTowardZero) {
  EXPECT_EQ(centred_on({100, 100}, 41, 21), (geometry::Point{80, 90}));
  // Half the size is truncated before it is added: -10 + 2 = -8. Truncating half of the edge sum
  // -15 would give -7.
  EXPECT_EQ(window_centre({-10, -10}, 5, 5), (geometry::Point{-8, -8}));
  EXPECT_EQ(outer_for_content({100, 200}, {108, 201}, {116, 202}), (geometry::Point{92, 199}));
}

}  // namespace
}  // namespace pins
