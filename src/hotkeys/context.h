#pragma once
// What the hot-key operations work on: the global-shortcut facility and `ShortcutState`.
// The process has one of each, installed when the shell is built; tests make their own.
#include <memory>
#include <string>

#include "hotkeys/shortcut_state.h"
#include "platform/global_hotkeys.h"

namespace hotkeys {

struct HotkeyContext {
  platform::GlobalHotkeys& facility;
  ShortcutState& state;
};

// The process's facility; until one is installed (or when the display gave none), a
// facility that refuses every registration with `why`.
void install_hotkey_facility(std::shared_ptr<platform::GlobalHotkeys> facility);
void install_missing_facility(std::string why);

// The process's context. The state lives as long as the process; so does the facility
// once installed.
HotkeyContext process_hotkeys();

}  // namespace hotkeys
