#pragma once
// The notification texts of the hot-key failure notice, in the 15 UI languages.
#include <string>
#include <string_view>

#include "i18n/language.h"

namespace hotkeys {

struct HotkeyNoticeTexts {
  std::string_view hotkey_fail_title;
  std::string_view hotkey_fail_line;  // "{}: {}": display name, hot-key text
  std::string_view hotkey_fail_hint;
  std::string_view screenshot_name;
  std::string_view paste_name;
  std::string_view hide_all_name;
  std::string_view passthrough_name;
  std::string_view demo_name;
};

const HotkeyNoticeTexts& notice_texts(i18n::LanguageIndex language);

// One line of the notice body.
std::string failure_line(const HotkeyNoticeTexts& texts, std::string_view name, std::string_view hotkey_text);

}  // namespace hotkeys
