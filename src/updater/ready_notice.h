#pragma once
// The notification that a verified update waits; a click opens the update pane.
#include <string>

namespace updater {

void show_update_available(const std::string& version);

// The notice after the start that follows an installed update.
void show_update_success(const std::string& version);

// Opens the settings window on its update pane (a failure is logged where it happens).
void open_update_pane();

}  // namespace updater
