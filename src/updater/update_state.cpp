#include "updater/update_state.h"

#include <mutex>

#include "events/events.h"

namespace updater {
namespace {

// A std::mutex cannot be poisoned: a holder that throws releases it on unwinding, so the
// slot stays readable whatever happened to an earlier holder.
std::mutex g_lock;

UpdateState& slot() {
  static UpdateState s;
  return s;
}

}  // namespace

nlohmann::ordered_json write_update_state(const UpdateState& s) {
  nlohmann::ordered_json out;
  out["phase"] = s.phase;
  out["info"] = s.info ? write_update_info(*s.info) : nlohmann::ordered_json(nullptr);
  out["received"] = s.received;
  out["total"] = s.total;
  out["local_path"] = s.local_path;
  out["error"] = s.error;
  return out;
}

UpdateState update_state_snapshot() {
  std::lock_guard lock(g_lock);
  return slot();
}

void publish_update_state(const UpdateState& s) {
  {
    std::lock_guard lock(g_lock);
    slot() = s;
  }
  emit_state_changed(s);
}

void emit_state_changed(const UpdateState& s) {
  events::emit_all("update_state_changed", nlohmann::json::parse(write_update_state(s).dump()));
}

UpdateState set_download_counts(uint64_t received, uint64_t total) {
  std::lock_guard lock(g_lock);
  slot().received = received;
  slot().total = total;
  return slot();
}

void reset_update_state_for_tests() {
  std::lock_guard lock(g_lock);
  slot() = UpdateState{};
}

}  // namespace updater
