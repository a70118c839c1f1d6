#pragma once
// Hot-key texts such as "Ctrl+Shift+A", "Control+Shift+KeyA" or "F1" into the hot key the
// global-shortcut facility registers.
#include <string_view>

#include "common/result.h"
#include "platform/global_hotkeys.h"

namespace hotkeys {

// Pure. Refused texts answer "无法识别的快捷键: " followed by the text as passed in.
Result<platform::HotKey> parse_shortcut(std::string_view text);

}  // namespace hotkeys
