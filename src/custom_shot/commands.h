#pragma once
// The custom shot's page commands, for the command table. Before the shell installs the
// service, the window commands answer that it is not running.
#include <nlohmann/json.hpp>

#include "common/result.h"

namespace custom_shot {

Result<nlohmann::ordered_json> get_custom_shot_prefs();
Status set_custom_shot_prefs(const nlohmann::ordered_json& prefs);
Status open_custom_shot();
Status custom_shot_ready();
Status custom_shot_cancel(const nlohmann::ordered_json& prefs);
Status custom_shot_capture(const nlohmann::ordered_json& prefs);
Result<nlohmann::ordered_json> custom_shot_screen_bounds();

}  // namespace custom_shot
