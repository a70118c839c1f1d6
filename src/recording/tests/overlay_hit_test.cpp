/*
 * Checks which parts of the overlay window take the mouse and which are drawn while recording,
 * using a fake host that logs each change it is asked for. Entering sets both areas, pausing gives
 * back only the mouse, and leaving gives back both. The overlay's state and its host are global,
 * so the fixture installs a new host for each test and leaves the overlay afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "recording/overlay_hit.h"

namespace {

using geometry::Rect;

struct FakeHost final : recording::OverlayHost {
  bool exists = true;
  std::vector<std::optional<Rect>> areas;  // every input area set, in order
  std::vector<std::optional<std::vector<Rect>>> visible;  // every visible-area change, in order
  // Knows a single label, so asking for another window looks the same as a missing one.
  bool window_exists(const std::string& label) override { return exists && label == "annotator"; }
  Status set_input_area(const std::string&, std::optional<Rect> area) override {
    areas.push_back(area);
    return std::nullopt;
  }
  Status set_visible_areas(const std::string&, std::optional<std::vector<Rect>> a) override {
    visible.push_back(std::move(a));
    return std::nullopt;
  }
};

struct OverlayHit : ::testing::Test {
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  void SetUp() override { recording::install_overlay_host(host); }
  void TearDown() override {
    // Leaving comes first, while the host is still installed, so that a test ending inside the
    // overlay does not pass its state on to the next.
    recording::leave_record_overlay();
    recording::install_overlay_host(nullptr);
  }
};

TEST(HitRect, EdgesWrapInThirtyTwoBitsAndCrossedEdgesHoldNothing) {
  struct Case {
    int32_t x, y;
    uint32_t w, h;
    std::optional<Rect> want;
  };
  // An area left of the origin is valid: -1920 + 1920 puts the right edge at 0, still beyond the
  // left. In the fourth case 2147483600 + 100 wraps to -2147483596.
  const Case cases[] = {
      {100, 50, 200, 40, Rect{100, 50, 200, 40}},
      {-1920, 0, 1920, 1080, Rect{-1920, 0, 1920, 1080}},
      {0, 0, 0, 10, std::nullopt},
      {2147483600, 0, 100, 10, std::nullopt},  // right wraps below left
      {0, 0, 0xFFFFFFFFu, 10, std::nullopt},   // right wraps to -1
  };
  for (const Case& c : cases) EXPECT_EQ(recording::hit_rect(c.x, c.y, c.w, c.h), c.want) << c.x << "," << c.w;
}

TEST_F(OverlayHit, EnterShapesTheMouseToTheBarAndLeaveGivesTheWholeWindowBack) {
  ASSERT_EQ(recording::enter_record_overlay(100, 50, 200, 40), std::nullopt);
  EXPECT_TRUE(recording::overlay_running());
  ASSERT_EQ(recording::enter_record_overlay(300, 60, 10, 10), std::nullopt);  // a second bar place
  recording::pause_overlay_hit();
  EXPECT_FALSE(recording::overlay_running());
  recording::leave_record_overlay();
  // One entry for each call: two enters, then the pause and the leave, which each give the whole
  // window back.
  const std::vector<std::optional<Rect>> want{Rect{100, 50, 200, 40}, Rect{300, 60, 10, 10}, std::nullopt, std::nullopt};
  EXPECT_EQ(host->areas, want);
}

TEST_F(OverlayHit, OnlyTheBarAndTheFrameRingStayDrawnAndPausingKeepsThem) {
  ASSERT_EQ(recording::enter_record_overlay(10, 0, 100, 20, Rect{50, 50, 200, 100}), std::nullopt);
  recording::pause_overlay_hit();
  recording::leave_record_overlay();
  ASSERT_EQ(host->visible.size(), 2u);  // the pause changed nothing drawn
  // The bar comes first, then the ring's top, bottom, left and right, 4 pixels thick. The top
  // starts at 50 - 4 = 46 and is 200 + 2 * 4 = 208 wide; the bottom starts at 50 + 100 = 150. The
  // sides are only as high as the region, so the corners are not covered twice.
  const std::vector<Rect> want{Rect{10, 0, 100, 20}, Rect{46, 46, 208, 4}, Rect{46, 150, 208, 4}, Rect{46, 50, 4, 100},
                               Rect{250, 50, 4, 100}};
  EXPECT_EQ(host->visible[0], want);
  EXPECT_EQ(host->visible[1], std::nullopt);
  // The ring lies wholly outside the region: no pixel of it can be in the recording.
  for (const Rect& side : recording::frame_ring(Rect{50, 50, 200, 100}, 4)) {
    EXPECT_FALSE(geometry::intersect(side, Rect{50, 50, 200, 100})) << side.x << "," << side.y;
  }
}

TEST_F(OverlayHit, TheBarWithoutItsMarginIsDrawnWhileTheWholeHitAreaTakesTheMouse) {
  // The margin is 14 pixels on each side: 86 + 14 = 100, 388 - 28 = 360 and 84 - 28 = 56.
  ASSERT_EQ(recording::enter_record_overlay(86, 36, 388, 84, std::nullopt, Rect{100, 50, 360, 56}), std::nullopt);
  ASSERT_EQ(recording::enter_record_overlay(86, 36, 388, 84, std::nullopt, Rect{}), std::nullopt);  // nothing to narrow to
  ASSERT_EQ(host->areas.size(), 2u);
  EXPECT_EQ(host->areas[0], (Rect{86, 36, 388, 84}));
  ASSERT_EQ(host->visible.size(), 2u);
  EXPECT_EQ(host->visible[0], std::vector<Rect>{(Rect{100, 50, 360, 56})});
  EXPECT_EQ(host->visible[1], std::vector<Rect>{(Rect{86, 36, 388, 84})});
}

TEST_F(OverlayHit, AnEmptyRectangleLetsEveryClickThrough) {
  ASSERT_EQ(recording::enter_record_overlay(5, 5, 0, 0), std::nullopt);
  ASSERT_EQ(host->areas.size(), 1u);
  // An empty rectangle and no rectangle are opposites here: the first takes no clicks, while
  // std::nullopt would give the mouse to the whole window.
  EXPECT_EQ(host->areas[0], Rect{});
}

TEST_F(OverlayHit, WithoutTheOverlayWindowEnterFailsAndChangesNothing) {
  ASSERT_EQ(recording::enter_record_overlay(1, 2, 3, 4), std::nullopt);
  host->exists = false;
  EXPECT_EQ(recording::enter_record_overlay(10, 20, 30, 40), std::optional<std::string>("标注窗口不存在"));
  // The failed enter leaves the earlier overlay running instead of ending it.
  EXPECT_TRUE(recording::overlay_running());
  recording::leave_record_overlay();
  recording::pause_overlay_hit();
  // Only the first enter reached the host; leaving and pausing do not touch a window that is gone.
  EXPECT_EQ(host->areas.size(), 1u);
}

}  // namespace
