#pragma once
// How the tray shows a stored hot-key text: "Control+Shift+KeyA" as "Ctrl + Shift + A".
#include <string>
#include <string_view>

namespace tray {

// One "+"-separated piece as its label.
std::string hotkey_token_label(std::string_view piece);

// "" for a blank text; else every piece's label joined with " + ".
std::string hotkey_display_text(std::string_view text);

}  // namespace tray
