#include <gtest/gtest.h>

#include "shell/settings_window_placement.h"

using namespace shell;
using settings::WindowGeometry;

namespace {
const std::vector<geometry::Rect> kTwo = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
}

TEST(SettingsWindowPlacement, StoredGeometryIsKeptOnlyWhenItsMiddleIsOnAMonitor) {
  struct Case {
    WindowGeometry stored;
    std::optional<WindowGeometry> restored;
  };
  const Case cases[] = {
      // Off every monitor (nothing left of the primary): the centred default.
      {{-3000, 100, 900, 700}, std::nullopt},
      // The middle on a monitor, the edges not: placed exactly as stored.
      {{-400, -300, 1000, 700}, WindowGeometry{-400, -300, 1000, 700}},
      // On the second monitor.
      {{2000, 100, 900, 700}, WindowGeometry{2000, 100, 900, 700}},
      // The middle exactly on the right edge of the last monitor is off it.
      {{3000, 0, 400, 400}, std::nullopt},
      // A huge width must not wrap around: its middle lies far right of every monitor.
      {{0, 0, 4294967295u, 100}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings_window_restore(c.stored, kTwo, 740, 520), c.restored)
        << c.stored.x << "," << c.stored.y << " " << c.stored.w << "x" << c.stored.h;
  }
  EXPECT_EQ(settings_window_restore(std::nullopt, kTwo, 740, 520), std::nullopt);
  EXPECT_EQ(settings_window_restore(WindowGeometry{10, 10, 900, 700}, {}, 740, 520), std::nullopt);
}

TEST(SettingsWindowPlacement, SizesAreClampedBetweenTheMinimumAndTheMonitor) {
  EXPECT_EQ(settings_window_restore(WindowGeometry{100, 100, 10, 10}, kTwo, 740, 520),
            (WindowGeometry{100, 100, 740, 520}));
  // The place stays as stored; only the size is brought within the second monitor.
  EXPECT_EQ(settings_window_restore(WindowGeometry{1000, 10, 2400, 300}, kTwo, 740, 520),
            (WindowGeometry{1000, 10, 1280, 520}));
}

TEST(SettingsWindowPlacement, PointOnMonitorsUsesHalfOpenEdges) {
  EXPECT_TRUE(point_on_monitors(0, 0, kTwo));
  EXPECT_TRUE(point_on_monitors(1919, 1079, kTwo));
  EXPECT_TRUE(point_on_monitors(1920, 0, kTwo));
  EXPECT_FALSE(point_on_monitors(1920, 1024, kTwo));
  EXPECT_FALSE(point_on_monitors(-1, 5, kTwo));
}
