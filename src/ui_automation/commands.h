#pragma once
// "ui_element_from_point" for the command table.
#include <cstdint>

#include <nlohmann/json.hpp>

namespace ui_automation {

nlohmann::ordered_json ui_element_from_point(uint64_t capture_id, int32_t mouse_x, int32_t mouse_y, int32_t origin_x,
                                             int32_t origin_y);

}  // namespace ui_automation
