#pragma once
// The hot-key commands of the settings page, on the process's facility and slots. Arguments
// arrive typed: a missing or wrongly typed `shortcut` never reaches these.
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace hotkeys {

Status set_capture_shortcut(const std::string& shortcut);
Status set_custom_shot_hotkey(const std::string& shortcut);
Status set_capture_copy_hotkey(const std::string& shortcut);
Status set_paste_hotkey(const std::string& shortcut);
Status set_hide_all_hotkey(const std::string& shortcut);
Status set_passthrough_hotkey(const std::string& shortcut);
Status set_demo_hotkey(const std::string& shortcut);

// {"capture":"ok",...}: the stored texts against the hot keys held now.
Result<nlohmann::ordered_json> get_shortcut_status();

// The default hot keys stored and registered again; the seven texts, then "status".
Result<nlohmann::ordered_json> reset_hotkeys();

}  // namespace hotkeys
