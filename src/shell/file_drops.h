#pragma once
// Files dropped on a window go to its page as paths, instead of to the web view (which would
// hand the page nameless blobs, or navigate away to the file). Main thread only.
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace shell {

// The local paths of a "text/uri-list" drop, decoded as file URIs are; other schemes and
// comment lines are skipped.
std::vector<std::string> dropped_paths(const std::vector<std::string>& uris);

// Events to the page of `label`: "drag-enter" when a drag of files comes over the window,
// "drag-leave" when it leaves or is dropped, "drag-drop" with {"paths": [...]}. Every dropped
// path becomes readable for the page as a file chosen in a dialog.
void accept_file_drops(const std::string& label, GtkWidget* view);

}  // namespace shell
