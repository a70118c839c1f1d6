// Files on disk: pictures and existence checks.
#pragma once

#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace glyphex {

// Reads a whole file as raw bytes; nothing when it cannot be opened or read (a folder, say).
std::optional<std::string> ReadFileBytes(const std::string& path);

// Decodes a picture as 8-bit blue-green-red: from the file's bytes in memory first, then by
// file name. An unreadable or undecodable file gives an empty matrix.
cv::Mat LoadImageUtf8(const std::string& path);

enum class PathState { kExists, kMissing, kUnknown };

struct PathCheck {
  PathState state = PathState::kMissing;
  std::string error;  // the system's reason when the state is unknown
};

// Anything that exists counts, a folder as well as a file; links are followed.
PathCheck FileExists(const std::string& path);

}  // namespace glyphex
