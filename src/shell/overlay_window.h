#pragma once
// The capture overlay's window on the desktop. It is an unmanaged window (override-redirect
// on X11): no window manager places, frames, lists or refuses to move it, so its place is
// always ours. Between captures it stays mapped but parked off every monitor, so that its
// page keeps painting and a capture is drawn before it comes into view; shown, it covers the
// desktop, lies above every window and holds the keyboard and the pointer; put away, it
// hands them back to the window that had them. Main thread only.
#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

#include "platform/screen_capture.h"

namespace shell::overlay_window {

// The window system's id of the window, once it is realized.
std::optional<uint64_t> native_id(GtkWindow* window);

// Off every monitor: where the window is mapped at creation and kept between captures.
void park(GtkWindow* window);

// Onto `client` (the virtual desktop), above every other window.
void bring_into_view(GtkWindow* window, const platform::DesktopRect& client);

// The keyboard and the pointer to the window and its page. The key that triggered the
// capture may still hold the keyboard until it is released: a refused grab is tried again
// on the main loop for a short while, as long as the window stays in view.
void take_input(GtkWindow* window, GtkWidget* page);

// Releases the keyboard and the pointer, parks the window and gives the keyboard focus
// back to the window that had it before `take_input`.
void put_away(GtkWindow* window);

}  // namespace shell::overlay_window
