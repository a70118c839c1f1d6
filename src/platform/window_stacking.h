#pragma once
// Where the toolkit's own windows stand among the desktop's: their ids in the window system
// and their order. The requests go over the toolkit's own connection, so that they keep their
// place among the toolkit's requests (a move, a raise, a grab). Main thread only.
#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

#include "common/result.h"

namespace platform {

// The window system's id of the window, once it is realized.
std::optional<uint64_t> native_window_id(GtkWindow* window);

// Puts the window right beneath `sibling`, or beneath the window manager's frame around it
// when it has one. A sibling that is gone meanwhile is reported, not fatal.
Status stack_beneath(GtkWindow* window, uint64_t sibling);

}  // namespace platform
