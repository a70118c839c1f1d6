/*
 * Packs the command's plain numbers into one query, passes it to the worker layer and returns the
 * answer as JSON.
 */
#include "ui_automation/commands.h"

#include "ui_automation/worker.h"

namespace ui_automation {

nlohmann::ordered_json ui_element_from_point(uint64_t capture_id, int32_t mouse_x, int32_t mouse_y, int32_t origin_x,
                                             int32_t origin_y) {
  return to_json(query_element(Query{capture_id, {mouse_x, mouse_y}, {origin_x, origin_y}}));
}

}  // namespace ui_automation
