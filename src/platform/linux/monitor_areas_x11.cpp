#include "platform/monitor_areas.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

#include <algorithm>

namespace platform {
namespace {

// The free part of the desktop the window manager names (_NET_WORKAREA of its first
// desktop), or none.
std::optional<geometry::Rect> desktop_work_area(Display* dpy) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(dpy, "_NET_WORKAREA", True);
  if (atom == None || XGetWindowProperty(dpy, DefaultRootWindow(dpy), atom, 0, 4, False, XA_CARDINAL, &type, &format,
                                         &count, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<geometry::Rect> out;
  if (data && format == 32 && count >= 4) {
    const auto* v = reinterpret_cast<const long*>(data);
    out = geometry::Rect{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
                         static_cast<int32_t>(v[3])};
  }
  if (data) XFree(data);
  return out;
}

// The toolkit's own list, for a server without RandR's monitors (before RandR 1.5).
std::vector<MonitorArea> toolkit_monitors(GdkDisplay* display) {
  std::vector<MonitorArea> out;
  GdkWindow* root = gdk_get_default_root_window();
  const int scale = root ? std::max(gdk_window_get_scale_factor(root), 1) : 1;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle g{}, w{};
    gdk_monitor_get_geometry(m, &g);
    gdk_monitor_get_workarea(m, &w);
    out.push_back({geometry::scale(geometry::Rect{g.x, g.y, g.width, g.height}, scale),
                   geometry::scale(geometry::Rect{w.x, w.y, w.width, w.height}, scale), gdk_monitor_is_primary(m) != 0});
  }
  return out;
}

// A server need not name a primary monitor (Xvfb does not, nor many set-ups without a
// configuration); the first then is, as the toolkit takes it, so that there always is one
// to fall back on.
std::vector<MonitorArea> with_a_primary(std::vector<MonitorArea> out) {
  if (!out.empty() && std::none_of(out.begin(), out.end(), [](const MonitorArea& m) { return m.primary; })) {
    out.front().primary = true;
  }
  return out;
}

std::vector<MonitorArea> read_monitor_areas() {
  std::vector<MonitorArea> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return out;
  Display* dpy = gdk_x11_display_get_xdisplay(display);
  int n = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &n);
  for (int i = 0; monitors && i < n; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    out.push_back({geometry::Rect{m.x, m.y, m.width, m.height}, {}, m.primary != 0});
  }
  if (monitors) XRRFreeMonitors(monitors);
  if (out.empty()) return toolkit_monitors(display);
  const auto work = desktop_work_area(dpy);
  for (MonitorArea& m : out) {
    const auto free = work ? geometry::intersect(m.rect, *work) : std::nullopt;
    m.work_area = free ? *free : m.rect;
  }
  return out;
}

}  // namespace

std::vector<MonitorArea> monitor_areas() { return with_a_primary(read_monitor_areas()); }

}  // namespace platform
