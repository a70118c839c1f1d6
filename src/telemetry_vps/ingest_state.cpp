#include "telemetry_vps/ingest_state.h"

namespace telemetry_vps {
namespace {
std::mutex g_mu;
IngestState g_state;
}  // namespace

LockedState::LockedState() : lock_(g_mu), state_(&g_state) {}

LockedState lock_state() { return LockedState(); }

std::map<std::string, SettingChange> take_setting_changes() {
  auto st = lock_state();
  std::map<std::string, SettingChange> out;
  out.swap(st->pending_setting_changes);
  return out;
}

}  // namespace telemetry_vps
