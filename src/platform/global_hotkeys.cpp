/*
 * Builds hot key values and words them for logs. The code names and the Key values expand from the
 * same key list in the same order, so a key's value is also its index in the table.
 */
#include "platform/global_hotkeys.h"

#include <array>

namespace platform {
namespace {

constexpr std::array<const char*, kKeyCount> kCodeNames = {
#define KEY(name, code) code,
#include "platform/keys.def"
#undef KEY
};

}  // namespace

const char* key_code_name(Key key) {
  const auto i = static_cast<std::size_t>(key);
  // A number cast to Key from outside the list gives "?" instead of a read past the table.
  return i < kKeyCount ? kCodeNames[i] : "?";
}

HotKey make_hotkey(Modifiers modifiers, Key key) {
  // Key is 16 bits wide, so the two parts never overlap: kAlt (1) with key value 5 gives 65536 + 5
  // = 65541.
  return HotKey{modifiers, key, (static_cast<uint32_t>(modifiers) << 16) | static_cast<uint32_t>(key)};
}

std::string diagnostic_text(const HotKey& hotkey) {
  std::string mods;
  const std::pair<Modifiers, const char*> names[] = {
      {kControl, "Control"}, {kShift, "Shift"}, {kAlt, "Alt"}, {kSuper, "Super"}};
  for (const auto& [bit, name] : names) {
    if (!(hotkey.modifiers & bit)) continue;
    if (!mods.empty()) mods += " | ";
    mods += name;
  }
  if (mods.empty()) mods = "(none)";
  return "HotKey { mods: " + mods + ", key: " + key_code_name(hotkey.key) + ", id: " + std::to_string(hotkey.id) +
         " }";
}

}  // namespace platform
