#pragma once
// How long the user has left the keyboard and the pointer alone.
#include <cstdint>
#include <optional>

namespace platform {

// Milliseconds since the last input on the display; nothing when the display cannot tell.
// Any thread: it asks over a connection of its own.
std::optional<uint64_t> user_idle_ms();

}  // namespace platform
