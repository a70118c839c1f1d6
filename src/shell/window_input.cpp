/*
 * Keeps the newest mouse press as data on the widget itself, replaced by the signal handler and
 * read back on request.
 */
#include "shell/window_input.h"

namespace shell {
namespace {

constexpr const char* kKey = "vantrix-last-press";

gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
  auto* p = new PointerPress{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                             event->time};
  // Setting the key again runs the deleter on the previous press, so a widget holds one at most.
  g_object_set_data_full(G_OBJECT(widget), kKey, p, [](gpointer d) { delete static_cast<PointerPress*>(d); });
  return FALSE;  // the page still gets the press
}

}  // namespace

void track_pointer_presses(GtkWidget* widget) {
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(on_press), nullptr);
}

std::optional<PointerPress> last_pointer_press(GtkWidget* widget) {
  auto* p = static_cast<PointerPress*>(g_object_get_data(G_OBJECT(widget), kKey));
  if (!p) return std::nullopt;
  // A copy, since the next press deletes the stored one.
  return *p;
}

}  // namespace shell
