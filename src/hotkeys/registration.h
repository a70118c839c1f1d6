#pragma once
// Keeping the seven global hot keys in step with the settings: the registration routines,
// the setters behind the settings page, and the reset to the defaults.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "hotkeys/context.h"

namespace hotkeys {

// One slot's registration routine. A blank text registers nothing and succeeds with "".
// Otherwise the text is parsed and registered, the hot key is stored in the slot, and the
// answer is the trimmed text (the click-through and presentation slots answer the text as
// passed in). The slot is assumed empty: the old hot key, if any, is not unregistered.
Result<std::string> register_slot_hotkey(const HotkeyContext& ctx, Slot slot, std::string_view text);

Result<std::string> register_capture_hotkey(std::string_view text);
Result<std::string> register_custom_shot_hotkey(std::string_view text);
Result<std::string> register_capture_copy_hotkey(std::string_view text);
Result<std::string> register_paste_hotkey(std::string_view text);
Result<std::string> register_hide_all_hotkey(std::string_view text);
Result<std::string> register_passthrough_hotkey(std::string_view text);
Result<std::string> register_demo_hotkey(std::string_view text);

// Empties the slot and unregisters what it held; a failure is a warning with `label`.
void unregister_for_reset(const HotkeyContext& ctx, Slot slot, const char* label);

// A setter command: records `shortcut` (trimmed) for the slot, or clears the slot when it
// is blank; refreshes the tray texts after a good save.
Status set_slot_hotkey(const HotkeyContext& ctx, Slot slot, const std::string& shortcut);

// Restores the seven default hot keys and answers the stored texts and statuses.
Result<nlohmann::ordered_json> reset_slot_hotkeys(const HotkeyContext& ctx);

}  // namespace hotkeys
