#pragma once
// Where a downloaded package lives in the "updates" folder. The version and the asset name
// come from the network, so they become parts of a path only after they pass the strict
// checks, and the result is checked to stay inside that folder.
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace updater {

inline constexpr const char* kUpdatesFolder = "updates";

// "<updates>/<version>/<asset name>". The version must be the canonical text of a strict
// version; the name a plain file name of letters, digits, ".", "-", "_" and "+" that does not
// start with "." or "-".
Result<std::filesystem::path> package_cache_path(const std::filesystem::path& updates_dir, std::string_view version,
                                                 std::string_view asset_name);

}  // namespace updater
