#pragma once
// The start-up hook's own small steps: per-version and per-day bookkeeping in the settings,
// the reinstall marker and the post-update hand-over; and the exit's session bucket.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace shell {

// Seconds in which a second major upgrade does not restart the feedback cycle (180 days).
inline constexpr uint64_t kMajorResetCooldown = 15'552'000;

// What one bookkeeping step did to a record: whether it changed, and its log line.
struct StepOutcome {
  bool changed = false;
  std::optional<std::string> info_line;
  std::optional<std::string> debug_line;
};

// The feedback invitation's version bookkeeping for `version` at `now` (Unix seconds).
StepOutcome apply_feedback_version(settings::Settings& s, std::string_view version, uint64_t now);

// Counts `today` ("%Y-%m-%d", local) as an active day once.
StepOutcome count_active_day(settings::Settings& s, std::string_view today);

// The two steps above on the settings file for this build's version: load, change, save
// only when changed, log.
void run_feedback_version_step();
void run_active_day_step();

// "welcome.reset" beside the executable makes the welcome card show once more.
void consume_reinstall_marker(const std::filesystem::path& exe_dir);

// Writes "ready" into the file named by VANTRIX_POST_UPDATE_READY, which the previous
// version's installer is waiting for. Nothing happens when it is unset or blank.
void signal_post_update_ready();

// The coarse session length the exit reports: "<1min", "1-10min", "10-60min", ">1h".
std::string session_bucket(uint64_t seconds);

}  // namespace shell
