#pragma once
// Where the encoder programs are: a copy among the resources ("resources/ffmpeg/bin") wins,
// else the system's (Debian's ffmpeg package) found on PATH.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

std::optional<std::filesystem::path> ffmpeg_path();
// The probe program beside the encoder that was found.
std::optional<std::filesystem::path> ffprobe_path();

// A program's output as its non-blank lines, trimmed.
std::vector<std::string_view> text_lines(std::string_view text);
// The last `count` of `lines`, joined with " | ".
std::string joined_tail(const std::vector<std::string_view>& lines, size_t count);
// The last `count` non-blank lines of a program's error output, joined with " | ".
std::string last_lines(std::string_view text, size_t count);

}  // namespace recording
