#pragma once
// The desktop's keyboard focus, for a window that takes the keyboard for a while and then
// hands it back to the window that had it.
#include <cstdint>
#include <optional>

#include "common/result.h"

namespace platform {

// The window system's id of the window that has the keyboard focus; none when the focus is
// on no window or follows the pointer. Any thread.
std::optional<uint64_t> focused_window();

// Gives the keyboard focus to the window, or lets it follow the pointer for none. A window
// that has gone meanwhile (or is no longer shown) is no error: the focus then follows the
// pointer. Any thread.
Status focus_window(std::optional<uint64_t> window);

}  // namespace platform
