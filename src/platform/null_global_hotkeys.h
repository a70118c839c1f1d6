#pragma once
// A hot-key facility without a display, for tests: it keeps the registrations in memory,
// refuses a hot key registered twice as the real one does, can be told that another program
// holds a key, and delivers presses on request.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/global_hotkeys.h"

namespace platform {

class NullGlobalHotkeys : public GlobalHotkeys {
 public:
  void set_handler(HotKeyHandler handler) override;
  Status register_hotkey(const HotKey& hotkey) override;
  Status unregister_hotkey(const HotKey& hotkey) override;

  // From now on registering `hotkey` fails with `reason` (another program holds it).
  void hold_elsewhere(const HotKey& hotkey, std::string reason);
  // From now on unregistering `hotkey` fails with `reason`.
  void refuse_unregister(const HotKey& hotkey, std::string reason);

  bool holds(const HotKey& hotkey) const;
  std::vector<HotKey> held() const;
  // Counts of calls that reached the facility.
  int register_calls() const;
  int unregister_calls() const;

  // Delivers an event to the handler when the hot key is registered, as the system would.
  void deliver(const HotKey& hotkey, KeyState state = KeyState::Pressed);

 private:
  mutable std::mutex mu_;
  HotKeyHandler handler_;
  std::map<uint32_t, HotKey> held_;
  std::map<uint32_t, std::string> elsewhere_;
  std::map<uint32_t, std::string> stuck_;
  int register_calls_ = 0;
  int unregister_calls_ = 0;
};

}  // namespace platform
