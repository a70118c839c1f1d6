#pragma once
// The bootstrap log: "bootstrap.log" in the program's temporary folder, one line per
// start-up step, written before and independently of the real log so that a start that
// dies early still leaves a trace. No levels, no rotation: a file grown past 256 KiB is
// deleted before the next line. Nothing is kept open between lines.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace logging {

inline constexpr uint64_t kBootstrapCapBytes = 262144;

// Appends "HH:MM:SS.mmm [boot] <message>\n". Never fails visibly: a line that cannot be
// written is lost. Any thread, any time.
void bootstrap_log(std::string_view message);

// The same from inside a crash handler (the folder must have been settled by an earlier
// line or by `bootstrap_path`).
void bootstrap_log_signal_safe(const char* message);

// The file's path, settling the folder on first use (empty when it cannot be created).
std::filesystem::path bootstrap_path();

}  // namespace logging
