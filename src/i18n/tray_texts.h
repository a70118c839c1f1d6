#pragma once
// The tray's texts in the 15 UI languages: menu labels, tooltip, the start-up "ready" line
// and the settings window's title.
#include <string>
#include <string_view>

#include "i18n/language.h"

namespace i18n {

// "Presentation: Hide icons | Light | Change wallpaper" and its parts.
struct PresentationLine {
  std::string_view templ;      // one "{}" for the joined parts
  std::string_view separator;  // " | " or " ｜ "
  std::string_view icons_hidden;
  std::string_view light;
  std::string_view dark;
  std::string_view wallpaper;
};

struct TrayTexts {
  std::string_view shot_label;
  std::string_view capture_copy_label;
  std::string_view custom_shot_label;
  std::string_view editor_label;
  std::string_view paste_label;
  std::string_view hide_all_label;
  std::string_view demo_label;
  std::string_view settings_label;
  std::string_view restart_label;
  std::string_view quit_label;
  std::string_view tooltip_with_key;  // one "{}" for the hot key
  std::string_view tooltip_key_not_held;
  PresentationLine presentation;
  std::string_view ready_with_key;  // one "{}" for the hot key
  std::string_view ready_key_not_held;
  std::string_view settings_title;
};

// Pure; an index out of range gives English.
const TrayTexts& texts_for_language(i18n::LanguageIndex language);

// The presentation line for a preset: the icons part when `icons_hidden`, always the dark
// or the light part, the wallpaper part when `wallpaper`.
std::string presentation_line(const TrayTexts& texts, bool icons_hidden, bool dark, bool wallpaper);

// `tooltip_with_key` and `ready_with_key` with the hot key put in.
std::string with_key(std::string_view templ, std::string_view key);

}  // namespace i18n
