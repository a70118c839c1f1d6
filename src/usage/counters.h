#pragma once
// Usage counters: how often the user touches tools, features, recording options, tabs and
// sub-options. Counted in memory, written to "usage.json" every 10 minutes, drained every 4
// hours and at exit into the two telemetry channels.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace usage {

using Counters = std::map<std::string, uint64_t>;

inline constexpr std::size_t kMaxKeys = 256;
inline constexpr std::size_t kUsageBatch = 200;

bool is_valid_key(const std::string& key);

// Counts one use; an invalid key, or a new key past 256, is not counted. Nothing is counted
// while the user says no to usage statistics.
void bump(const std::string& key);

// Whole seconds since the process started.
uint64_t session_seconds();

// "usage.json" in the settings folder (created when missing); absent when that folder is
// unknown.
std::optional<std::filesystem::path> usage_json_path();

// The file's exact form and its reader; the reader refuses anything but an object whose one
// "counters" object maps keys to unsigned 64-bit counts.
std::string encode_persist(const Counters& counters);
std::optional<Counters> parse_persist(const std::string& text);

// Adds the file's counts to memory (invalid keys dropped).
void restore_from_disk();
// Writes the counts in memory to the file.
void snapshot_to_disk();
// Takes every count out and sends it: one analytics event per key, the ingest "usage" section
// in requests of at most 200 entries, then the daily-active report; the file is emptied.
void drain_and_emit();

// The usage thread: restores, then every period snapshots, sends the ingest queue and the
// summaries, and drains every 24th round; ends when the exit begins.
void run_usage_thread();

// For tests: the counts in memory, and a fresh start.
Counters snapshot();
void reset_for_test();

}  // namespace usage
