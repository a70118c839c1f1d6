/*
 * Checks the rectangle arithmetic that turns desktop coordinates into capture-relative ones. Each
 * case hands plain values to the geometry functions, with no window system behind them, and
 * compares whole rectangles. Two of the tests use a capture with a negative origin, so code that
 * forgets to subtract the origin gives a different result.
 */
#include "capture/geometry.h"

#include <gtest/gtest.h>

namespace capture {
namespace {

using geometry::Rect;

TEST(ClipRectToCapture, BringsScreenRectanglesIntoTheCapture) {
  // The capture spans x from -1920 to 1920 and y from -200 to 1080. A rectangle is cut to that
  // span and then shifted by the origin: {-2000, -300, 200, 400} keeps x -1920 to -1800 and y -200
  // to 100, which gives {0, 0, 120, 300}.
  const geometry::Rect f{-1920, -200, 3840, 1280};
  struct Case {
    geometry::Rect in;
    std::optional<Rect> out;
  } cases[] = {
      {{-1920, -200, 1920, 1080}, Rect{0, 0, 1920, 1080}},    // the left monitor
      {{-2000, -300, 200, 400}, Rect{0, 0, 120, 300}},        // partly outside: clipped
      {{100, 100, 200, 200}, Rect{2020, 300, 200, 200}},      // on the primary monitor
      {{5000, 0, 1000, 100}, std::nullopt},                   // right of the desktop
      {{0, 1080, 100, 0}, std::nullopt},                      // no height
      {{0, 1079, 100, 1}, Rect{1920, 1279, 100, 1}},          // one row is enough
      {geometry::from_edges(300, 100, 100, 300), std::nullopt},  // inverted
      {{1900, 1070, 100, 100}, Rect{3820, 1270, 20, 10}},     // over the bottom-right corner
  };
  for (const auto& c : cases) EXPECT_EQ(clip_rect_to_capture(c.in, f), c.out) << c.in.x << "," << c.in.y;
}

platform::WindowInfo window(geometry::Rect rect, std::vector<geometry::Rect> children = {}) {
  platform::WindowInfo w;
  w.rect = rect;
  w.child_rects = std::move(children);
  return w;
}

TEST(WindowRectsForPayload, KeepsFrameableWindowsAndDistinctChildren) {
  const geometry::Rect f{0, 0, 1920, 1080};
  // Children are cut to their window and dropped when they repeat an earlier child or equal the
  // window. The last child of the first window reaches 900 on both axes, but the window ends at
  // 500 and 400, so {450, 350, 50, 50} is left.
  std::vector<platform::WindowInfo> snapshot = {
      window({100, 100, 400, 300}, {{110, 110, 90, 90}, {110, 110, 90, 90}, {100, 100, 400, 300}, {450, 350, 450, 550}}),
      window({-100, 0, 139, 300}),         // 139 wide on screen but only 39 inside the capture
      window({1800, 1000, 200, 200}),      // 120 × 80 visible
      window({0, 0, 1920, 1080}, {{0, 0, 1920, 1080}}),  // maximised; its only child covers it
  };
  auto out = window_rects_for_payload(snapshot, f);
  ASSERT_EQ(out.windows.size(), 3u);
  // The two lists run in parallel, so a window without children still needs its empty entry.
  ASSERT_EQ(out.native_children_by_window.size(), 3u);
  EXPECT_EQ(out.windows[0], (Rect{100, 100, 400, 300}));
  EXPECT_EQ(out.native_children_by_window[0], (std::vector<Rect>{{110, 110, 90, 90}, {450, 350, 50, 50}}));
  EXPECT_EQ(out.windows[1], (Rect{1800, 1000, 120, 80}));
  EXPECT_TRUE(out.native_children_by_window[1].empty());
  EXPECT_EQ(out.windows[2], (Rect{0, 0, 1920, 1080}));
  EXPECT_TRUE(out.native_children_by_window[2].empty());
}

TEST(EffectivePresetRect, PlacesThePresetInsideTheCapture) {
  // Given coordinates are absolute and lose the origin, so x 0 becomes 0 - (-100) = 100, while the
  // cursor position is already relative to the capture. A rectangle that fits is moved rather than
  // cut: 800 × 600 at 1800, 1000 goes to 1920 - 800 = 1120 and 1080 - 600 = 480.
  const geometry::Rect f{-100, 0, 1920, 1080};
  struct Case {
    PendingPresetRect preset;
    int32_t cx, cy;
    Rect out;
  } cases[] = {
      {{std::nullopt, std::nullopt, 0, 0}, 500, 400, {500, 400, 1, 1}},          // 0 × 0 at the cursor
      {{std::nullopt, std::nullopt, 800, 600}, 1800, 1000, {1120, 480, 800, 600}},  // moved back inside
      {{std::nullopt, std::nullopt, 5000, 300}, 700, 10, {0, 10, 1920, 300}},    // wider than the desktop
      {{0, 20, 300, 200}, 0, 0, {100, 20, 300, 200}},                           // absolute → relative
      {{-500, -50, 300, 200}, 0, 0, {0, 0, 300, 200}},                          // left of the origin
      {{std::nullopt, std::nullopt, 0x80000000u, 10}, 5, 5, {5, 5, 1, 10}},     // negative as signed
  };
  for (const auto& c : cases)
    EXPECT_EQ(effective_preset_rect(c.preset, f, c.cx, c.cy), c.out) << preset_log_form(c.preset);
}

TEST(PresetLogForm, NamesAbsentCoordinates) {
  EXPECT_EQ(preset_log_form({std::nullopt, 5, 10, 20}), "PendingPresetRect { x: None, y: Some(5), w: 10, h: 20 }");
}

}  // namespace
}  // namespace capture
