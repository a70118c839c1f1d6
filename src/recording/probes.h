#pragma once
// Which H.264 encoder works on this machine, found once per process by short test runs of
// the encoder program and then kept; the warm-up finds it before the first recording does.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace recording {

// Hardware candidates in the order they are tried; the software encoder follows them.
inline constexpr const char* kHardwareH264[] = {"h264_nvenc", "h264_qsv"};

// The reason of a failed test from its error output: the first line that names a driver,
// an interface, missing support, a library or a size, else the last non-blank line, else
// "未知错误".
std::string failure_reason(std::string_view err_output);

// One test encode of a tiny generated picture.
Status test_encoder(const std::filesystem::path& ffmpeg, std::string_view encoder);

// The first hardware encoder that passes, else the software one (even when its own test
// fails: the recording's start then reports the real error).
std::string probe_encoder(const std::filesystem::path& ffmpeg);

// The cached choice; the first caller runs the probe, any other waits for its answer.
std::string encoder_choice(const std::filesystem::path& ffmpeg);

// The warm-up's work: finds the encoder program and fills the cache.
void prewarm();

}  // namespace recording
