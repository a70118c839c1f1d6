/*
 * Pins the exact JSON text that announces a capture, both the ready message and the description of
 * the shared pixel buffer. Whole strings are compared rather than parsed values, so a change in
 * key order, spacing or number form fails here as well.
 */
#include "capture/payload.h"

#include <gtest/gtest.h>

namespace capture {
namespace {

TEST(ScreenshotReadyJson, WritesEveryMemberInOrderCompactly) {
  ScreenshotReady p;
  p.capture_id = 7;
  p.width = 3;
  p.height = 2;
  // Two rows give two strips of one row each, since a capture is not split into more strips than
  // it has rows.
  p.tiles = plan_capture_tiles(3, 2);
  p.shared_buffer_expected = true;
  p.origin_x = -1920;
  p.origin_y = -200;
  p.windows = {{1, 2, 40, 41}};
  p.native_children_by_window = {{}};
  p.active_monitor = geometry::Rect{0, 0, 1920, 1080};
  p.cursor_x = 5;
  p.cursor_y = -1;
  p.copy_only = true;
  EXPECT_EQ(screenshot_ready_json(p),
            R"({"capture_id":7,"width":3,"height":2,"tiles":[{"index":0,"y":0,"width":3,"height":1},)"
            R"({"index":1,"y":1,"width":3,"height":1}],"shared_buffer_expected":true,"origin_x":-1920,)"
            R"("origin_y":-200,"windows":[{"x":1,"y":2,"w":40,"h":41}],"native_children_by_window":[[]],)"
            R"("active_monitor":{"x":0,"y":0,"w":1920,"h":1080},"cursor_x":5,"cursor_y":-1,)"
            R"("geometry_changed":false,"preset_rect":null,"copy_only":true,"frozen_desktop":false})");
}

TEST(ScreenshotReadyJson, EmptyListsAndAbsentRectangles) {
  ScreenshotReady p;
  std::string json = screenshot_ready_json(p);
  EXPECT_NE(json.find(R"("tiles":[])"), std::string::npos);
  EXPECT_NE(json.find(R"("windows":[],"native_children_by_window":[],"active_monitor":null)"), std::string::npos);
  EXPECT_NE(json.find(R"("preset_rect":null)"), std::string::npos);
  EXPECT_EQ(json, screenshot_ready_json(p));  // a re-announcement is byte for byte the same
}

TEST(SharedDescriptionJson, DescribesTheBuffer) {
  // Four bytes a pixel make the stride 1920 × 4 = 7680 and the length 7680 × 1080 = 8294400.
  EXPECT_EQ(shared_description_json(7, 1920, 1080),
            R"({"byteLength":8294400,"captureId":7,"format":"bgra8-top-down","height":1080,"stride":7680,"width":1920})");
}

}  // namespace
}  // namespace capture
