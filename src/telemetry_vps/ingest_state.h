#pragma once
// The process-wide telemetry record: the ingest queue, the counts the daily-active report and
// the summaries read, and the setting changes waiting to be reported.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace telemetry_vps {

// One changed setting, as reported after a save.
struct SettingChange {
  std::string setting_key;
  std::string old_value;
  std::string new_value;
  bool is_default = false;
  bool operator==(const SettingChange&) const = default;
};

// One queued ingest event. Properties are a JSON object whose keys are held (and written) in
// ascending byte order.
struct IngestEvent {
  std::string id;
  std::string name;
  nlohmann::json props;
  std::optional<std::string> local_ts;
};

struct FeatureStats {
  uint32_t calls = 0;
  uint32_t successes = 0;
  uint64_t total_latency_ms = 0;
  uint64_t max_input_px = 0;
  uint32_t max_lines = 0;
  uint32_t total_qr_codes = 0;
  std::vector<std::string> fail_reasons;
  std::vector<std::string> tr_providers;
  std::vector<std::string> tr_lang_pairs;
  std::string cutout_model;
};

inline constexpr std::size_t kMaxQueued = 500;

struct IngestState {
  std::deque<IngestEvent> events;
  uint32_t capture_count = 0;
  uint32_t record_count = 0;
  uint32_t sent_capture_count = 0;
  uint32_t sent_record_count = 0;
  uint64_t sent_active_seconds = 0;
  // Capture statistics since the last capture summary.
  uint32_t capture_failures = 0;
  uint32_t max_w = 0;
  uint32_t max_h = 0;
  std::vector<std::string> regions;
  std::vector<std::string> sources;
  uint32_t saved_count = 0;
  std::vector<std::string> save_dir_kinds;
  uint32_t summary_mark = 0;
  std::optional<std::chrono::steady_clock::time_point> last_summary_time;
  std::map<std::string, FeatureStats> features;
  std::map<std::string, SettingChange> pending_setting_changes;
  bool device_profile_sent = false;
  std::string last_perf_sample_date;
  // Not before this instant: the endpoint asked us to wait (Retry-After).
  std::optional<std::chrono::steady_clock::time_point> retry_not_before;
};

// The process-wide ingest state behind its lock. Hold the lock only for short field work.
class LockedState {
 public:
  LockedState();
  IngestState* operator->() { return state_; }
  IngestState& operator*() { return *state_; }

 private:
  std::unique_lock<std::mutex> lock_;
  IngestState* state_;
};

LockedState lock_state();

// The same lock for telemetry's own steps: a lock that cannot be taken is logged with the
// step's name and answered empty, and the step does nothing.
std::optional<LockedState> try_lock_state(const char* step);

// Empties what was gathered for the reports (queued events, counts, summaries, setting
// changes, feature statistics); keeps only the channel's own bookkeeping.
void forget_gathered(IngestState& s);

// Takes every pending setting change, leaving the map empty.
std::map<std::string, SettingChange> take_setting_changes();

// Adds one with saturation at the largest 32-bit value.
inline void saturating_inc(uint32_t& v) {
  if (v != UINT32_MAX) ++v;
}

// The capture and recording code's counts of completed work.
void count_capture_success();
void count_record_stopped();

}  // namespace telemetry_vps
