#pragma once
// The capture overlay's window on the desktop. It is an unmanaged window (override-redirect
// on X11): no window manager places, frames, lists or refuses to move it, so its place is
// always ours. Between captures it stays mapped but parked off every monitor, so that its
// page keeps painting and a capture is drawn before it comes into view; shown, it covers the
// desktop, lies above every window and holds the keyboard and the pointer; put away, it
// hands them back to the window that had them. Main thread only.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/screen_capture.h"

namespace shell::overlay_window {

// The window system's id of the window, once it is realized.
std::optional<uint64_t> native_id(GtkWindow* window);

// The rectangle in GTK's units for the window. The capture works in physical pixels; GTK
// places and sizes windows in physical pixels divided by the window's scale.
geometry::Rect logical(GtkWindow* window, const geometry::Rect& physical);

// Off every monitor: where the window is mapped at creation and kept between captures.
void park(GtkWindow* window);

// Onto `client` (the virtual desktop), above every other window, as soon as `page` paints its
// next frame; then the window takes the keyboard and the pointer (`take_input`). Parked, the
// window keeps the frame the page painted last, when it was put away or before its first
// capture (a blank page): brought into view before the page has painted the capture, that old
// frame would stand on the screen until the page got round to it, which takes seconds on a busy
// machine. So it stays parked until such a frame comes, and after kRevealWaitMs without one it
// gives up; meanwhile the screen goes on showing the desktop, which is what the capture shows
// too. `done` learns once whether the window came into view; a park or a newer request before
// the frame gives up too. The window counts as in view at once. The wait is long enough for a
// machine so loaded that a frame takes seconds: a late capture beats one that never comes.
inline constexpr int kRevealWaitMs = 10000;
void bring_into_view(GtkWindow* window, GtkWidget* page, const geometry::Rect& client,
                     std::function<void(bool in_view)> done = {});

// Onto `client` at once, without raising it, and takes the keyboard and the pointer: for a
// screen that already shows the frozen desktop above every window (ScreenCapture::freeze),
// which is taken away above this window once its page has painted the capture. The window
// counts as in view from now on.
void move_into_view(GtkWindow* window, GtkWidget* page, const geometry::Rect& client);

// Runs `then` once `page` has been painted and the frame holding that paint has ended (its
// pixels handed to the window system), or after `limit_ms` without one.
void after_next_paint(GtkWidget* page, std::function<void()> then, int limit_ms);

// The keyboard and the pointer to the window and its page. The key that triggered the
// capture may still hold the keyboard until it is released: a refused grab is tried again
// on the main loop for a short while, as long as the window stays in view.
void take_input(GtkWindow* window, GtkWidget* page);

// While the window in view takes the mouse over a part of itself only (a recording's bar or
// card), it holds neither the keyboard nor the pointer: a grab would bring it every click and
// key, whatever its input shape, and the desktop below could not be used. It keeps the
// keyboard focus, though, until the user clicks another window, so that Escape still reaches
// its page (and stops a recording). `reclaim_input` takes both again once the whole window
// takes the mouse, as long as it is in view.
void lend_input(GtkWindow* window);
void reclaim_input(GtkWindow* window);

// Releases the keyboard and the pointer, parks the window and gives the keyboard focus
// back to the window that had it before `take_input`.
void put_away(GtkWindow* window);

// Another window of the program was given the focus during the capture (a pin made from the
// selection): put away, the overlay hands the focus back to no one, so that the keys reach it.
void keep_focus_given();

// Shows a modal dialog of the window's page. The window manager stacks the windows it
// manages beneath unmanaged ones, and the grab would keep the pointer from the dialog's frame
// (moving it, its buttons): in view, the window lets go of the keyboard and the pointer and
// lies just beneath the dialog while it is open, so the dialog is seen above the frozen
// desktop and used as any other;
// once it is gone, the window comes back on top and takes the input again if it is still in
// view. Put away, the window lends the dialog nothing: it stands on its own. Either way the
// dialog is centred on the pointer's monitor (the window spans every monitor).
void show_dialog(GtkWindow* window, GtkWindow* dialog);

}  // namespace shell::overlay_window
