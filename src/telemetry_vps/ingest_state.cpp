/*
 * Owns the one process-wide ingest state and its mutex; a LockedState gives access and holds the
 * mutex for as long as it lives. A thread must not take a second one while holding the first,
 * because the mutex is not recursive.
 */
#include "telemetry_vps/ingest_state.h"

#include <system_error>
#include <utility>

#include <spdlog/spdlog.h>

namespace telemetry_vps {
namespace {
std::mutex g_mu;
IngestState g_state;
}  // namespace

LockedState::LockedState() : lock_(g_mu), state_(&g_state) {}

LockedState lock_state() { return LockedState(); }

std::optional<LockedState> try_lock_state(const char* step) {
  try {
    return std::optional<LockedState>(std::in_place);
  } catch (const std::system_error& e) {
    spdlog::warn("[遥测] {} 时 Mutex 中毒: {}", step, e.what());
    return std::nullopt;
  }
}

// Copies the surviving fields into a fresh state, so a newly added field is forgotten unless it is
// copied here too. The caller holds the lock.
void forget_gathered(IngestState& s) {
  IngestState fresh;
  fresh.sent_active_seconds = s.sent_active_seconds;
  fresh.last_summary_time = s.last_summary_time;
  fresh.device_profile_sent = s.device_profile_sent;
  fresh.last_perf_sample_date = s.last_perf_sample_date;
  fresh.retry_not_before = s.retry_not_before;
  s = std::move(fresh);
}

std::map<std::string, SettingChange> take_setting_changes() {
  auto st = lock_state();
  std::map<std::string, SettingChange> out;
  // Swapped under the lock, so no change is lost or taken twice.
  out.swap(st->pending_setting_changes);
  return out;
}

void count_capture_success() {
  if (auto st = try_lock_state("capture_count")) saturating_inc((*st)->capture_count);
}

void count_record_stopped() {
  if (auto st = try_lock_state("record_count")) saturating_inc((*st)->record_count);
}

}  // namespace telemetry_vps
