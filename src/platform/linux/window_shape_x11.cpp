/*
 * Cuts a realized X11 window down to a list of rectangles through the X Shape extension, or gives
 * it back its full outline.
 */
#include "platform/window_shape.h"

#include <string>

// Last: Xlib defines macros (Status among them) that would rename our own types.
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#undef Status

namespace platform {

Status set_window_visible_shape(GtkWindow* window, const std::optional<std::vector<geometry::Rect>>& areas) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  if (!g || !GDK_IS_X11_WINDOW(g)) return std::string("窗口尚未实现");
  GdkDisplay* display = gdk_window_get_display(g);
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const Window xid = gdk_x11_window_get_xid(g);
  int event_base = 0, error_base = 0;
  if (!XShapeQueryExtension(x, &event_base, &error_base)) return std::string("X 服务器不支持窗口形状");
  // X errors arrive later and would by default end the program. The trap collects them until the
  // pop below, which waits for the server and returns the code.
  gdk_x11_display_error_trap_push(display);
  if (!areas) {
    // No list removes the shape, so the whole window shows. An empty list is different: it sets a
    // shape of zero rectangles, and nothing of the window stays visible.
    XShapeCombineMask(x, xid, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    std::vector<XRectangle> rects;
    rects.reserve(areas->size());
    for (const geometry::Rect& a : *areas) {
      if (geometry::empty(a)) continue;
      // The protocol's rectangles are 16-bit; a window is never larger than that.
      rects.push_back(XRectangle{static_cast<short>(a.x), static_cast<short>(a.y), static_cast<unsigned short>(a.width),
                                 static_cast<unsigned short>(a.height)});
    }
    XShapeCombineRectangles(x, xid, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet,
                            Unsorted);
  }
  if (int code = gdk_x11_display_error_trap_pop(display)) return "设置窗口形状失败 (X 错误 " + std::to_string(code) + ")";
  return std::nullopt;
}

}  // namespace platform
