/*
 * Builds the JSON texts that describe a capture: the announcement with its tiles, rectangles and
 * flags, and the layout of its shared pixels. The ordered JSON type writes members in the order
 * they are first assigned, so moving a statement changes the output.
 */
#include "capture/payload.h"

namespace capture {

// Rectangles use the short names w and h, while tiles spell out width and height.
ordered_json write_rect(const geometry::Rect& r) { return ordered_json{{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}}; }

ordered_json write_rect_list(const std::vector<geometry::Rect>& rects) {
  // Made an array from the start, so that no rectangles give [] and not null.
  ordered_json list = ordered_json::array();
  for (const auto& r : rects) list.push_back(write_rect(r));
  return list;
}

void write_opt_rect(ordered_json& object, const char* key, const std::optional<geometry::Rect>& r) {
  // The key is written either way, with null for a missing rectangle.
  object[key] = r ? write_rect(*r) : ordered_json(nullptr);
}

void write_rects_entry(ordered_json& object, const char* key, const std::vector<geometry::Rect>& rects) {
  object[key] = write_rect_list(rects);
}

std::string screenshot_ready_json(const ScreenshotReady& p) {
  ordered_json j;
  j["capture_id"] = p.capture_id;
  j["width"] = p.width;
  j["height"] = p.height;
  ordered_json tiles = ordered_json::array();
  for (const auto& t : p.tiles)
    tiles.push_back(ordered_json{{"index", t.index}, {"y", t.y}, {"width", t.width}, {"height", t.height}});
  j["tiles"] = std::move(tiles);
  j["shared_buffer_expected"] = p.shared_buffer_expected;
  j["origin_x"] = p.origin_x;
  j["origin_y"] = p.origin_y;
  write_rects_entry(j, "windows", p.windows);
  ordered_json children = ordered_json::array();
  for (const auto& list : p.native_children_by_window) children.push_back(write_rect_list(list));
  j["native_children_by_window"] = std::move(children);
  write_opt_rect(j, "active_monitor", p.active_monitor);
  j["cursor_x"] = p.cursor_x;
  j["cursor_y"] = p.cursor_y;
  j["geometry_changed"] = p.geometry_changed;
  write_opt_rect(j, "preset_rect", p.preset_rect);
  j["copy_only"] = p.copy_only;
  j["frozen_desktop"] = p.frozen_desktop;
  return j.dump();
}

std::string shared_description_json(uint64_t capture_id, uint32_t width, uint32_t height) {
  ordered_json j;
  // Widened before multiplying: 32768 × 32768 pixels take 4294967296 bytes, one more than 32 bits
  // can hold.
  j["byteLength"] = uint64_t{width} * height * 4;
  j["captureId"] = capture_id;
  j["format"] = "bgra8-top-down";
  j["height"] = height;
  // Rows follow each other without padding at 4 bytes a pixel, so a width of 1920 gives 7680.
  j["stride"] = static_cast<uint32_t>(width * 4u);
  j["width"] = width;
  return j.dump();
}

}  // namespace capture
