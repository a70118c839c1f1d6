#pragma once
// The GTK and WebKit objects behind a window label, for shell and platform code that has
// to work on them directly (window system ids, input shapes, web-process messages).
// Main thread only; nullptr for a label that has no window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace shell {

GtkWindow* gtk_window_of(const std::string& label);
WebKitWebView* web_view_of(const std::string& label);

}  // namespace shell
