/*
 * Checks when the guide card is needed and where it is placed, calling both functions directly
 * with plain values.
 */
#include "notify/after_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(GuideCard, StandsInWhereNotificationsCannotCarryTheButton) {
  EXPECT_TRUE(notify::needs_guide_card(std::nullopt));
  EXPECT_TRUE(notify::needs_guide_card(platform::NotificationService{false, true}));
  EXPECT_FALSE(notify::needs_guide_card(platform::NotificationService{true, false}));
}

TEST(GuideCard, SitsAtTheBottomRightOfTheWorkAreaAndNeverPastItsTopLeft) {
  // At scale 2 the card is 792 by 336 with a margin of 24, so x is 4480 - 792 - 24 = 3664. In the
  // last case 100 + 300 - 396 - 12 = -8 would lie left of the work area, so x stays at 100.
  struct Case {
    geometry::Rect work;
    int scale;
    geometry::Point at;
  } cases[] = {
      {{0, 0, 1920, 1040}, 1, {1920 - 396 - 12, 1040 - 168 - 12}},
      {{1920, 0, 2560, 1400}, 2, {1920 + 2560 - 792 - 24, 1400 - 336 - 24}},  // second monitor, scaled
      {{0, 0, 1920, 1040}, 0, {1920 - 396 - 12, 1040 - 168 - 12}},            // unknown scale counts as 1
      {{100, 50, 300, 100}, 1, {100, 50}},                                    // smaller than the card
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notify::guide_card_origin(c.work, c.scale), c.at) << c.work.x << "," << c.work.width << " x" << c.scale;
  }
}

}  // namespace
