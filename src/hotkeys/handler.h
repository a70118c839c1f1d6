#pragma once
// What a pressed hot key does: the one handler of the global-shortcut facility, and the
// tasks it starts.
#include "hotkeys/app_actions.h"
#include "hotkeys/context.h"

namespace hotkeys {

// Presses only: takes the trigger instant first, logs the diagnostics, finds the slot that
// holds the hot key and starts its action without waiting for it. A hot key that no
// compared slot holds starts a capture. Runs on the main thread.
void on_global_hotkey(const HotkeyContext& ctx, const platform::HotKey& hotkey, platform::KeyState state);

// The detached tasks.
void hotkey_capture_task(const actions::AppActions& a, actions::Instant t0);
void hotkey_capture_copy_task(const actions::AppActions& a, actions::Instant t0);
void hotkey_toggle_demo_task(const actions::AppActions& a);

// Switches presentation mode to the opposite of what the settings hold when the switch
// begins, for the hot key and the tray alike. A press that comes while the last switch is
// still at work waits for it: read before that switch is saved, the old state would ask for
// the same direction again, and a quick double press would leave the mode on.
Status flip_demo(const actions::AppActions& a);

}  // namespace hotkeys
