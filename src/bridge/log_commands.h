#pragma once
// Page commands of the log: the level ("get_log_level", "set_log_level"), page lines
// ("dbg_log"), the log folder ("open_log_dir").
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace bridge {

// The stored level's canonical name ("standard" when unset or unknown).
Result<nlohmann::json> get_log_level();

// Switches the filter at once, then stores the canonical name in the settings. A failed
// save answers its error; the filter stays switched.
Status set_log_level(const std::string& level);

// One line under the target "frontend" at the level "trace", "debug", "warn" or "error"
// (exactly these texts); anything else is information.
Status dbg_log(const std::string& msg, const std::optional<std::string>& level);

// Shows the log folder in the file browser; "打开日志目录失败: {}" when it cannot start.
Status open_log_dir();

}  // namespace bridge
