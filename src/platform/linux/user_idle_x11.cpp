// The X server's screen-saver extension counts the time since the last input.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "platform/user_idle.h"

namespace platform {

std::optional<uint64_t> user_idle_ms() {
  Display* x = XOpenDisplay(nullptr);
  if (!x) return std::nullopt;
  std::optional<uint64_t> out;
  int event_base = 0, error_base = 0;
  if (XScreenSaverQueryExtension(x, &event_base, &error_base)) {
    if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
      if (XScreenSaverQueryInfo(x, DefaultRootWindow(x), info)) out = info->idle;
      XFree(info);
    }
  }
  XCloseDisplay(x);
  return out;
}

}  // namespace platform
