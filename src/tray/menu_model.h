#pragma once
// The tray menu's entries and the texts that change with the hot keys, the language and the
// presentation preset. Pure functions of their inputs.
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/startup.h"
#include "hotkeys/status.h"
#include "platform/tray_icon.h"
#include "settings/settings.h"
#include "i18n/tray_texts.h"

namespace tray {

// The label, and after a TAB the key text when there is one.
std::string item_label(std::string_view label, const std::optional<std::string>& key);

// The five entries that show a hot key.
struct HotkeyEntryTexts {
  std::string shot;
  std::string capture_copy;
  std::string custom_shot;
  std::string paste;
  std::string hide_all;
  bool operator==(const HotkeyEntryTexts&) const = default;
};

// Right after start-up registration: the capture and custom-shot entries show a key only
// when it registered (capture as the registered text, custom shot in display form); the
// other three show the display form of the setting whenever it is not empty.
HotkeyEntryTexts startup_entry_texts(const i18n::TrayTexts& texts, const settings::Settings& stored,
                                     const hotkeys::StartupHotkeys& registered);
// At every later refresh: the display form of the setting when its slot's status is "ok".
HotkeyEntryTexts refresh_entry_texts(const i18n::TrayTexts& texts, const settings::Settings& stored,
                                     const hotkeys::ShortcutStatusMap& status);

// The tooltip's first line, at start-up and at a refresh.
std::string startup_tooltip_base(const i18n::TrayTexts& texts, const settings::Settings& stored,
                                 const hotkeys::StartupHotkeys& registered);
std::string refresh_tooltip_base(const i18n::TrayTexts& texts, const settings::Settings& stored,
                                 const hotkeys::ShortcutStatusMap& status);

// The first line, a line break, and the stored preset's presentation line.
std::string full_tooltip(const std::string& base, const i18n::TrayTexts& texts, const settings::Settings& stored);

// The eleven entries in menu order.
std::vector<platform::TrayMenuEntry> menu_entries(const i18n::TrayTexts& texts, const HotkeyEntryTexts& keys, bool demo_on);

}  // namespace tray
