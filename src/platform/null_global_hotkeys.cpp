/*
 * Keeps registrations in maps keyed by the hot key's id, so two hot keys with one id count as the
 * same, whatever else they hold. Refusals set beforehand by hold_elsewhere and refuse_unregister
 * are looked up when the register and unregister calls arrive. One mutex guards all of this state.
 */
#include "platform/null_global_hotkeys.h"

namespace platform {

void NullGlobalHotkeys::set_handler(HotKeyHandler handler) {
  std::lock_guard lock(mu_);
  handler_ = std::move(handler);
}

Status NullGlobalHotkeys::register_hotkey(const HotKey& hotkey) {
  std::lock_guard lock(mu_);
  ++register_calls_;
  if (held_.count(hotkey.id)) return "HotKey already registered";
  // Looked at only for a key not held here: hold_elsewhere on a held key shows its reason only
  // once that key has been unregistered.
  if (auto it = elsewhere_.find(hotkey.id); it != elsewhere_.end()) return it->second;
  held_[hotkey.id] = hotkey;
  return kOk;
}

Status NullGlobalHotkeys::unregister_hotkey(const HotKey& hotkey) {
  std::lock_guard lock(mu_);
  ++unregister_calls_;
  // A refused key stays in held_, so deliver still passes its events on.
  if (auto it = stuck_.find(hotkey.id); it != stuck_.end()) return it->second;
  if (!held_.erase(hotkey.id)) return "HotKey not registered";
  return kOk;
}

void NullGlobalHotkeys::hold_elsewhere(const HotKey& hotkey, std::string reason) {
  std::lock_guard lock(mu_);
  elsewhere_[hotkey.id] = std::move(reason);
}

void NullGlobalHotkeys::refuse_unregister(const HotKey& hotkey, std::string reason) {
  std::lock_guard lock(mu_);
  stuck_[hotkey.id] = std::move(reason);
}

bool NullGlobalHotkeys::holds(const HotKey& hotkey) const {
  std::lock_guard lock(mu_);
  return held_.count(hotkey.id) > 0;
}

std::vector<HotKey> NullGlobalHotkeys::held() const {
  std::lock_guard lock(mu_);
  std::vector<HotKey> out;
  for (const auto& [id, hk] : held_) out.push_back(hk);
  return out;
}

int NullGlobalHotkeys::register_calls() const {
  std::lock_guard lock(mu_);
  return register_calls_;
}

int NullGlobalHotkeys::unregister_calls() const {
  std::lock_guard lock(mu_);
  return unregister_calls_;
}

void NullGlobalHotkeys::deliver(const HotKey& hotkey, KeyState state) {
  HotKeyHandler handler;
  {
    std::lock_guard lock(mu_);
    if (!held_.count(hotkey.id)) return;
    // Copied so that the call below runs without the lock: std::mutex is not recursive, and a
    // handler that registers a hot key would lock mu_ twice.
    handler = handler_;
  }
  if (handler) handler(hotkey, state);
}

}  // namespace platform
