#pragma once
// The last mouse press inside a window, which a window-manager move started from a page
// needs (a page's call carries no event of its own).
#include <gtk/gtk.h>

#include <optional>

namespace shell {

struct PointerPress {
  guint button = 1;
  gint x_root = 0;
  gint y_root = 0;
  guint32 time = 0;
};

void track_pointer_presses(GtkWidget* widget);
std::optional<PointerPress> last_pointer_press(GtkWidget* widget);

}  // namespace shell
