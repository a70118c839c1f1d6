#pragma once
// The announcement of one capture ("screenshot-ready") and the description that travels
// with a capture's shared pixels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture/geometry.h"
#include "capture/tiles.h"

namespace capture {

struct ScreenshotReady {
  uint64_t capture_id = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<CaptureTile> tiles;
  bool shared_buffer_expected = false;
  int32_t origin_x = 0;
  int32_t origin_y = 0;
  std::vector<geometry::Rect> windows;
  std::vector<std::vector<geometry::Rect>> native_children_by_window;
  std::optional<geometry::Rect> active_monitor;
  int32_t cursor_x = 0;
  int32_t cursor_y = 0;
  bool geometry_changed = false;
  std::optional<geometry::Rect> preset_rect;
  bool copy_only = false;
  // The screen already shows this capture's frozen desktop above the overlay: the page need
  // not wait for its frames to hold the picture before the overlay goes into place.
  bool frozen_desktop = false;
};

using ordered_json = nlohmann::ordered_json;

ordered_json write_rect(const geometry::Rect& r);
ordered_json write_rect_list(const std::vector<geometry::Rect>& rects);
void write_opt_rect(ordered_json& object, const char* key, const std::optional<geometry::Rect>& r);
void write_rects_entry(ordered_json& object, const char* key, const std::vector<geometry::Rect>& rects);

// Compact JSON, members in the fixed order pages rely on.
std::string screenshot_ready_json(const ScreenshotReady& p);

// {"byteLength":..,"captureId":..,"format":"bgra8-top-down","height":..,"stride":..,"width":..}
std::string shared_description_json(uint64_t capture_id, uint32_t width, uint32_t height);

}  // namespace capture
