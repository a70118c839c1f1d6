#include "platform/window_stacking.h"

#include <string>

// Last: Xlib defines macros (Status among them) that would rename our own types.
#include <gdk/gdkx.h>
#undef Status

namespace platform {
namespace {

// The child of the root window that holds `w`: the window manager's frame around it, when it
// has one.
Window top_level_of(Display* display, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, w, &root, &parent, &children, &count)) return w;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

}  // namespace

std::optional<uint64_t> native_window_id(GtkWindow* window) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  if (!g || !GDK_IS_X11_WINDOW(g)) return std::nullopt;
  return static_cast<uint64_t>(gdk_x11_window_get_xid(g));
}

Status stack_beneath(GtkWindow* window, uint64_t sibling) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  if (!g || !GDK_IS_X11_WINDOW(g)) return std::string("窗口尚未实现");
  GdkDisplay* display = gdk_window_get_display(g);
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  XWindowChanges change{};
  change.sibling = top_level_of(x, static_cast<Window>(sibling));
  change.stack_mode = Below;
  XConfigureWindow(x, GDK_WINDOW_XID(g), CWSibling | CWStackMode, &change);
  if (int code = gdk_x11_display_error_trap_pop(display)) return "X 错误 " + std::to_string(code);
  return kOk;
}

}  // namespace platform
