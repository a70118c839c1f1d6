// Monitor enumeration through XRandR, for the start banner.
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <string>

#include "platform/linux/system_info_linux.h"
#include "platform/system_info.h"

namespace platform {

MonitorSummary monitor_summary() {
  MonitorSummary out;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return out;
  // X11 has one scale for the whole screen; each monitor reports it.
  const char* resources = XResourceManagerString(dpy);
  unsigned scale = detail::scale_from_xresources(resources ? resources : "");
  if (scale == 0) scale = 100;  // no Xft.dpi: the X default of 96 dpi

  auto add = [&](int w, int h) {
    if (out.count > 0) {
      out.resolutions += ",";
      out.scales += ",";
    }
    out.resolutions += std::to_string(w) + "x" + std::to_string(h);
    out.scales += std::to_string(scale);
    ++out.count;
  };

  int event_base = 0, error_base = 0, major = 0, minor = 0;
  bool have_monitors = XRRQueryExtension(dpy, &event_base, &error_base) && XRRQueryVersion(dpy, &major, &minor) &&
                       (major > 1 || (major == 1 && minor >= 5));
  int n = 0;
  XRRMonitorInfo* monitors = have_monitors ? XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &n) : nullptr;
  if (monitors && n > 0) {
    for (int i = 0; i < n; ++i) add(monitors[i].width, monitors[i].height);
  } else {
    add(DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy)));
  }
  if (monitors) XRRFreeMonitors(monitors);
  XCloseDisplay(dpy);
  return out;
}

}  // namespace platform
