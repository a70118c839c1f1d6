/*
 * Compares each slot's stored text with the key that slot holds and renders the seven results as
 * JSON. Each slot is locked only while it is compared, so a registration running meanwhile may
 * show in later slots and not in earlier ones. kSlots drives both the comparison and the JSON,
 * which fixes the key order.
 */
#include "hotkeys/status.h"

#include "common/unicode_space.h"
#include "hotkeys/parse.h"
#include "settings/settings_file.h"

namespace hotkeys {
namespace {

// Indexed by the slot's number: out of Slot's order, one slot's status would land in another's
// field.
constexpr std::array<std::string ShortcutStatusMap::*, kSlotCount> kFields = {
    &ShortcutStatusMap::capture,  &ShortcutStatusMap::custom_shot, &ShortcutStatusMap::capture_copy,
    &ShortcutStatusMap::paste,    &ShortcutStatusMap::hide_all,    &ShortcutStatusMap::passthrough,
    &ShortcutStatusMap::demo};

}  // namespace

std::string& status_of(ShortcutStatusMap& map, Slot slot) { return map.*kFields[static_cast<std::size_t>(slot)]; }

const std::string& status_of(const ShortcutStatusMap& map, Slot slot) {
  return map.*kFields[static_cast<std::size_t>(slot)];
}

std::string shortcut_status(std::string_view text, const ShortcutSlot& slot) {
  const std::string_view trimmed = unicode_space::trim(text);
  if (trimmed.empty()) return kStatusUnset;
  auto parsed = parse_shortcut(trimmed);
  // A text that does not parse cannot be held by a slot, so it counts as a conflict too.
  if (!parsed) return kStatusConflict;
  return slot.holds(*parsed) ? kStatusOk : kStatusConflict;
}

ShortcutStatusMap shortcut_status_record(const ShortcutState& state, const settings::Settings& record) {
  ShortcutStatusMap map;
  for (const SlotInfo& s : kSlots) status_of(map, s.slot) = shortcut_status(record.*s.field, state[s.slot]);
  return map;
}

ShortcutStatusMap current_shortcut_status() {
  return shortcut_status_record(process_hotkeys().state, settings::load_settings());
}

nlohmann::ordered_json shortcut_map_json(const ShortcutStatusMap& map) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const SlotInfo& s : kSlots) out[s.status_key] = status_of(map, s.slot);
  return out;
}

std::string write_shortcut_map(const ShortcutStatusMap& map) { return shortcut_map_json(map).dump(); }

}  // namespace hotkeys
