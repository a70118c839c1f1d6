#pragma once
// The program's own ingest queue. Today it holds the setting changes waiting to be sent;
// the sender drains them.
#include <map>
#include <mutex>
#include <string>

namespace telemetry_vps {

// One changed setting, as reported after a save.
struct SettingChange {
  std::string setting_key;
  std::string old_value;
  std::string new_value;
  bool is_default = false;
  bool operator==(const SettingChange&) const = default;
};

struct IngestState {
  std::map<std::string, SettingChange> pending_setting_changes;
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

// Takes every pending setting change, leaving the map empty.
std::map<std::string, SettingChange> take_setting_changes();

}  // namespace telemetry_vps
