#pragma once
// What the probe program reads of a recording: its first video stream's size and frame
// rate, its duration, and whether it can be played at all.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace recording {

struct VideoFacts {
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t duration_ms = 0;
  double fps = 0;
};

// From the probe's JSON report; every part that is missing or unreadable stays 0.
VideoFacts parse_probe_report(std::string_view json_text);

// Runs the probe program on the file (an absolute path); nothing when it is not found or
// fails (the reason is logged).
std::optional<VideoFacts> probe_video(const std::filesystem::path& file);

// A file that a player can open: the probe reads a picture of some size in it.
Status check_playable(const std::filesystem::path& file);

// The page command "probe_recording": cover, size, duration, file size and frame rate.
Result<nlohmann::ordered_json> probe_recording(const std::string& path);

}  // namespace recording
