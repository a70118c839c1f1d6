#pragma once
// Pending capture files: a fresh screenshot on its way to the editor (the capture done mode
// that notifies instead of annotating). They live in the program's private temporary folder
// and stay until a later save finds them more than a day old.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace editor {

inline constexpr std::chrono::hours kPendingLifetime{24};

// "pending-<nanoseconds since 1970>.png"; 0 for a clock before 1970.
std::string pending_file_name(std::chrono::system_clock::time_point now);

// Whether a file name is one of ours: "pending-" … ".png", letter case as written.
bool is_pending_file_name(std::string_view name);

// Writes the PNG bytes unchanged as a new pending file in `folder` (created when missing),
// then deletes pending files there last written before `now` minus a day. Answers the path.
Result<std::filesystem::path> save_pending_capture(const std::filesystem::path& folder, std::string_view png,
                                                   std::chrono::system_clock::time_point now);

// The same in the program's private temporary folder, at the present time.
Result<std::string> save_pending_capture(std::string_view png);

}  // namespace editor
