#pragma once
// A window that shows nothing of itself from each map until its web view has its page's
// frame. A web view draws only once its window is mapped, and a fresh page's first frame comes
// tens of milliseconds after the map, seconds on a loaded machine; until then the screen would
// show the window's bare background (light grey, or black without a compositor) or a frame of
// the size the page had before. Held back in the window system alone (an empty shape), the
// window is mapped, so the view goes on painting, while the screen goes on showing what lies
// beneath. Whenever the view is drawn, its page is drawn into a picture as well: the first one
// it fills whole lets the window be seen, with that frame. A view that has no frame within
// kWaitMs is shown as it is. For opaque windows only: there the page's background fills all of
// a frame, which is how a frame is told from the nothing a view draws before it has one.
// Main thread only.
#include <gtk/gtk.h>

namespace shell::paint_gate {

inline constexpr int kWaitMs = 10000;

// From now on, for as long as the window lives. The window must be realized.
void install(GtkWindow* window, GtkWidget* view, int wait_ms = kWaitMs);

}  // namespace shell::paint_gate
