#pragma once
// What part of one of the toolkit's windows the screen shows, set in the window system alone.
//
// The toolkit is not told on purpose: a window whose toolkit knows of a shape paints only
// inside it, and where the window's pixels go out through OpenGL (a web view that composes
// its page on the GPU) such partial paints never reach the screen of a desktop without a
// compositor. Kept out of the toolkit, the shape only clips what the window shows while the
// toolkit goes on painting the whole window. Main thread only.
#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "common/geometry.h"
#include "common/result.h"

namespace platform {

// Cuts what the screen shows of the window down to `areas` (the window's own pixels of the
// window system, from its top-left corner); an empty list shows nothing of it, none shows the
// whole window again. Fails when the window is not realized yet.
Status set_window_visible_shape(GtkWindow* window, const std::optional<std::vector<geometry::Rect>>& areas);

}  // namespace platform
