/*
 * Ties the settings page's commands to the one context that process_hotkeys() answers. Each setter
 * only picks its slot and passes the text on untouched; trimming, parsing, registering and saving
 * all happen in set_slot_hotkey(), so a blank text clears the slot. The reset and the status query
 * hand over to the registration and status code in the same way.
 */
#include "hotkeys/commands.h"

#include "hotkeys/registration.h"
#include "hotkeys/status.h"

namespace hotkeys {

Status set_capture_shortcut(const std::string& s) { return set_slot_hotkey(process_hotkeys(), Slot::capture, s); }
Status set_custom_shot_hotkey(const std::string& s) {
  return set_slot_hotkey(process_hotkeys(), Slot::custom_shot, s);
}
Status set_capture_copy_hotkey(const std::string& s) {
  return set_slot_hotkey(process_hotkeys(), Slot::capture_copy, s);
}
Status set_paste_hotkey(const std::string& s) { return set_slot_hotkey(process_hotkeys(), Slot::paste, s); }
Status set_hide_all_hotkey(const std::string& s) { return set_slot_hotkey(process_hotkeys(), Slot::hide_all, s); }
Status set_passthrough_hotkey(const std::string& s) {
  return set_slot_hotkey(process_hotkeys(), Slot::passthrough, s);
}
Status set_demo_hotkey(const std::string& s) { return set_slot_hotkey(process_hotkeys(), Slot::demo, s); }

Result<nlohmann::ordered_json> get_shortcut_status() { return shortcut_map_json(current_shortcut_status()); }

Result<nlohmann::ordered_json> reset_hotkeys() { return reset_slot_hotkeys(process_hotkeys()); }

}  // namespace hotkeys
