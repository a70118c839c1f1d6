/*
 * Builds the texts of the tray menu and its tooltip from the translated labels, the settings and
 * the state of the hot keys, and keeps no state itself. The startup functions work from the keys
 * registered at start, the refresh functions from the status map. Either way the result is a set
 * of HotkeyEntryTexts, which menu_entries places among the fixed entries, and a tooltip base, to
 * which full_tooltip adds a second line.
 */
#include "tray/menu_model.h"

#include "common/unicode_space.h"
#include "tray/hotkey_display.h"

namespace tray {
namespace {

using hotkeys::Slot;

std::optional<std::string> nonempty(std::string s) {
  // A blank hot key becomes an absent one, so item_label returns the bare label and not one that
  // ends in a tab.
  if (s.empty()) return std::nullopt;
  return s;
}

std::optional<std::string> display_of(const std::string& text) { return nonempty(hotkey_display_text(text)); }

std::optional<std::string> display_if_ok(const settings::Settings& s, const hotkeys::ShortcutStatusMap& status,
                                         Slot slot) {
  if (hotkeys::status_of(status, slot) != hotkeys::kStatusOk) return std::nullopt;
  // The slot's info holds a pointer to the Settings member with its key text, so one function
  // serves every slot.
  return display_of(s.*hotkeys::info(slot).field);
}

std::string vantrix_with(std::string_view label) { return "Vantrix — " + std::string(label); }

}  // namespace

std::string item_label(std::string_view label, const std::optional<std::string>& key) {
  if (!key) return std::string(label);
  return std::string(label) + "\t" + *key;
}

HotkeyEntryTexts startup_entry_texts(const i18n::TrayTexts& t, const settings::Settings& s,
                                     const hotkeys::StartupHotkeys& reg) {
  // The capture key is used as registered, and the custom shot key is formatted first. The other
  // three entries show the key from the settings without asking whether it is held.
  std::optional<std::string> custom;
  if (reg.custom_shot_registered) custom = display_of(*reg.custom_shot_registered);
  return HotkeyEntryTexts{
      item_label(t.shot_label, reg.capture_registered),
      item_label(t.capture_copy_label, display_of(s.capture_copy_hotkey)),
      item_label(t.custom_shot_label, custom),
      item_label(t.paste_label, display_of(s.paste_hotkey)),
      item_label(t.hide_all_label, display_of(s.hide_all_hotkey)),
  };
}

// Unlike at startup, all five entries show their key only while its status is ok, so a key that is
// set but not held disappears from the menu.
HotkeyEntryTexts refresh_entry_texts(const i18n::TrayTexts& t, const settings::Settings& s,
                                     const hotkeys::ShortcutStatusMap& status) {
  return HotkeyEntryTexts{
      item_label(t.shot_label, display_if_ok(s, status, Slot::capture)),
      item_label(t.capture_copy_label, display_if_ok(s, status, Slot::capture_copy)),
      item_label(t.custom_shot_label, display_if_ok(s, status, Slot::custom_shot)),
      item_label(t.paste_label, display_if_ok(s, status, Slot::paste)),
      item_label(t.hide_all_label, display_if_ok(s, status, Slot::hide_all)),
  };
}

std::string startup_tooltip_base(const i18n::TrayTexts& t, const settings::Settings& s,
                                 const hotkeys::StartupHotkeys& reg) {
  // The order matters: a registered key is named, a blank setting gives the plain label, and what
  // is left is a key that is set but not held.
  if (reg.capture_registered) return i18n::with_key(t.tooltip_with_key, *reg.capture_registered);
  if (unicode_space::is_blank(s.capture_shortcut)) return vantrix_with(t.shot_label);
  return std::string(t.tooltip_key_not_held);
}

std::string refresh_tooltip_base(const i18n::TrayTexts& t, const settings::Settings& s,
                                 const hotkeys::ShortcutStatusMap& status) {
  // The same three cases as at startup, but the key text comes from the settings and is formatted
  // here.
  if (status.capture == hotkeys::kStatusOk) return i18n::with_key(t.tooltip_with_key, hotkey_display_text(s.capture_shortcut));
  if (unicode_space::is_blank(s.capture_shortcut)) return vantrix_with(t.shot_label);
  return std::string(t.tooltip_key_not_held);
}

std::string full_tooltip(const std::string& base, const i18n::TrayTexts& t, const settings::Settings& s) {
  const auto& p = s.desktop_preset;
  return base + "\n" + i18n::presentation_line(t, p.icons_hidden, p.theme == "dark", p.wallpaper);
}

std::vector<platform::TrayMenuEntry> menu_entries(const i18n::TrayTexts& t, const HotkeyEntryTexts& keys, bool demo_on) {
  using Kind = platform::TrayMenuEntry::Kind;
  // Only "demo" has a state that changes; the other entries pass false.
  return {
      {Kind::Item, "shot", keys.shot, false},
      {Kind::Item, "capture_copy", keys.capture_copy, false},
      {Kind::Item, "custom_shot", keys.custom_shot, false},
      {Kind::Item, "editor", std::string(t.editor_label), false},
      {Kind::Item, "paste", keys.paste, false},
      {Kind::Item, "hide_all", keys.hide_all, false},
      {Kind::CheckItem, "demo", std::string(t.demo_label), demo_on},
      {Kind::Item, "settings", std::string(t.settings_label), false},
      {Kind::Separator, "", "", false},
      {Kind::Item, "restart", std::string(t.restart_label), false},
      {Kind::Item, "quit", std::string(t.quit_label), false},
  };
}

}  // namespace tray
