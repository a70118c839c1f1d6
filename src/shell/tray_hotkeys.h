#pragma once
// The global hot keys and the tray in the running program: what they set off, and their two
// steps of the start-up hook.
#include "common/result.h"
#include "hotkeys/startup.h"

namespace shell {

// While the shell is built, before the start-up hook: the hot-key facility with its one
// handler, the operations hot keys and the tray start, the tray's main-thread runner.
void install_hotkeys_and_tray();

// Start-up hook: registers the stored hot keys; failures go to the log, an error record and
// a notification shown 2 s later from a background thread.
hotkeys::StartupHotkeys startup_hotkeys();

// Start-up hook, after the warm-ups: the tray icon with its menu, tooltip, icon theme and
// theme listener. An error means there is no tray.
Status startup_tray(const hotkeys::StartupHotkeys& registered);

}  // namespace shell
