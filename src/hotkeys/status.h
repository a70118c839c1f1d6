#pragma once
// Whether each slot's stored hot key is the one this process holds: "ok", "conflict" or
// "unset", and the seven statuses as one record.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "hotkeys/context.h"
#include "settings/settings.h"

namespace hotkeys {

inline constexpr const char* kStatusOk = "ok";
inline constexpr const char* kStatusConflict = "conflict";
inline constexpr const char* kStatusUnset = "unset";

struct ShortcutStatusMap {
  std::string capture;
  std::string custom_shot;
  std::string capture_copy;
  std::string paste;
  std::string hide_all;
  std::string passthrough;
  std::string demo;
  bool operator==(const ShortcutStatusMap&) const = default;
};

std::string& status_of(ShortcutStatusMap& map, Slot slot);
const std::string& status_of(const ShortcutStatusMap& map, Slot slot);

// Locks the slot only for the comparison.
std::string shortcut_status(std::string_view text, const ShortcutSlot& slot);

// The seven statuses of a record's texts against the slots, one slot lock at a time.
ShortcutStatusMap shortcut_status_record(const ShortcutState& state, const settings::Settings& record);

// The settings loaded afresh against the process's slots.
ShortcutStatusMap current_shortcut_status();

// The seven keys in slot order.
nlohmann::ordered_json shortcut_map_json(const ShortcutStatusMap& map);
// Compact: {"capture":"ok",...,"demo":"ok"}.
std::string write_shortcut_map(const ShortcutStatusMap& map);

}  // namespace hotkeys
