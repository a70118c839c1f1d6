#pragma once
// Where the update of the running copy stands: one record per process behind one lock. The
// pages follow it through "update_state_changed"; the checks, the download, the idle upgrade
// and the exit read it through snapshots.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "updater/update_info.h"

namespace updater {

// Phase texts, as pages receive them.
namespace phase {
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kChecking = "checking";
inline constexpr const char* kChecked = "checked";
inline constexpr const char* kCompleted = "completed";
inline constexpr const char* kDownloading = "downloading";
inline constexpr const char* kPaused = "paused";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kReady = "ready";
inline constexpr const char* kApplying = "applying";
inline constexpr const char* kOffline = "offline";
}  // namespace phase

struct UpdateState {
  std::string phase = phase::kIdle;
  std::optional<UpdateInfo> info;
  uint64_t received = 0;
  uint64_t total = 0;
  std::string local_path;  // the verified package; only in "ready" and "applying"
  std::string error;
};

// The six keys in their order; `info` is null when there is none.
nlohmann::ordered_json write_update_state(const UpdateState& s);

// A copy of the slot (made on first use with phase "idle").
UpdateState update_state_snapshot();
// Stores a copy, then sends "update_state_changed" outside the lock.
void publish_update_state(const UpdateState& s);
// Only the event; the slot stays as it is.
void emit_state_changed(const UpdateState& s);
// The download's counts; answers the record as it now stands.
UpdateState set_download_counts(uint64_t received, uint64_t total);

// Test builds: back to a fresh slot.
void reset_update_state_for_tests();

}  // namespace updater
