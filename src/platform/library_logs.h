#pragma once
// The system libraries under the program (GLib, GTK, WebKit) log on their own; this hands
// their messages to the program's log instead of standard error.
#include <string_view>

namespace platform {

enum class LibrarySeverity { Error, Warning, Info, Debug };

using LibraryLogSink = void (*)(LibrarySeverity severity, std::string_view source, std::string_view message);

// From now on every library message goes to `sink`; `source` names the library part
// ("Gtk", "GLib-GIO"). Once per process; later calls change nothing.
void route_library_logs(LibraryLogSink sink);

}  // namespace platform
