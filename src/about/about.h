#pragma once
// The pages' questions about the running program: its identity (About pane) and whether
// the local AI features can run on this processor.
#include <nlohmann/json.hpp>

#include "common/result.h"

namespace about {

// {"name", "build_time", "version", "channel"} in this order, all texts. Never fails.
Result<nlohmann::ordered_json> get_about();

// {"avx2": true|false}, honouring VANTRIX_FORCE_NO_AVX2. Never fails.
Result<nlohmann::json> get_ai_capability();

}  // namespace about
