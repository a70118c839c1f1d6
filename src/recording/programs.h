#pragma once
// Where the encoder programs are: a copy among the resources ("resources/ffmpeg/bin") wins,
// else the system's (Debian's ffmpeg package) found on PATH.
#include <filesystem>
#include <optional>
#include <string_view>

namespace recording {

std::optional<std::filesystem::path> ffmpeg_path();
// The probe program beside the encoder that was found.
std::optional<std::filesystem::path> ffprobe_path();

// The last `count` non-blank lines of a program's error output, joined with " | ".
std::string last_lines(std::string_view text, size_t count);

}  // namespace recording
