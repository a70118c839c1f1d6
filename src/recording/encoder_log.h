#pragma once
// What the encoder's log tells of a stretch of picture: when its first frame was grabbed and
// how many frames it wrote, which place its sound.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace recording {

// The grab's first frame, in seconds since 1970 (the input's "start:" of the log).
std::optional<double> grab_start(std::string_view log);

// The frames written by the last progress line ("frame=  300 ...").
std::optional<uint64_t> frames_written(std::string_view log);

// Whether the encoder said it could not finish its file (its end or its closing failed, as on
// a full disk). It says so even when it then exits with 0.
bool file_left_unfinished(std::string_view log);

// What a failed run's log says of its failure: its last `count` lines that name an error (a
// full disk, a refused write), else its last lines. After an error the encoder still logs its
// statistics, several lines of them for MP4, which alone say nothing of what went wrong.
std::string failure_lines(std::string_view log, size_t count);

// A moment in seconds since 1970 on the steady clock, given one moment read on both clocks.
std::chrono::steady_clock::time_point steady_of(double epoch_seconds, std::chrono::steady_clock::time_point steady_now,
                                                std::chrono::system_clock::time_point system_now);

}  // namespace recording
