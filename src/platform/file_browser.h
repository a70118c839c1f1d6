#pragma once
#include <filesystem>

#include "common/result.h"

namespace platform {

// Shows a folder in the user's file browser. Answers once the browser has been started,
// without waiting for it; the error is the system's reason.
Status open_folder(const std::filesystem::path& folder);

}  // namespace platform
