#pragma once
// Starting the program when the user logs on. On this system that is an XDG autostart entry:
// "<config base>/autostart/<name>.desktop", which the session starts at log-on. The entry's
// state is always read from the file itself, so a file the user deletes or switches off by
// hand counts as off at once.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

// The entry file for `name` under the user's autostart folder.
Result<std::filesystem::path> autostart_entry_path(std::string_view name);

// The desktop entry that starts `program` (no arguments). The path is quoted and escaped as
// the Desktop Entry rules ask, so any path starts exactly that program; a path the format
// cannot hold (a line break) is refused.
Result<std::string> autostart_entry_text(std::string_view name, const std::filesystem::path& program);

// Whether an entry's text starts a program: it has an Exec line and is neither hidden nor
// switched off by the desktop's own switch. Unreadable text counts as off.
bool autostart_entry_enabled(std::string_view text);

// Writes (or rewrites) the entry, replacing a hidden or switched-off one.
Status enable_autostart(std::string_view name, const std::filesystem::path& program);
// Deletes the entry; fails when there is none to delete.
Status disable_autostart(std::string_view name);
// Whether the entry exists and is on; fails only when the autostart folder is unknown or
// the entry cannot be read.
Result<bool> autostart_enabled(std::string_view name);

}  // namespace platform
