#pragma once
// The log folder ("logs" under the program's data folder) and the name test that tells the
// program's own files in it from anything else the user keeps there.
#include <filesystem>
#include <string_view>

namespace logging {

// Chooses and creates the log folder: "<data dir>/logs", else "logs" in the program's
// temporary folder. Always answers a path; the callers' writes fail on their own terms.
std::filesystem::path resolve_log_dir();

// The folder logging settled on; before that, a freshly resolved one.
std::filesystem::path log_dir();

// Settles the log folder for the rest of the process; later calls change nothing.
void remember_log_dir(const std::filesystem::path& folder);

// The settled folder, else the one resolved by `prepare_crash_log_dir`; for crash handlers.
const char* log_dir_signal_safe();
void prepare_crash_log_dir();

// True for the program's log files, part files, crash records and the log files of the
// product's former name: at least 8 bytes and one of the known prefixes.
bool is_app_log_file(std::string_view file_name);

}  // namespace logging
