// A GTK 3 window for the accessibility tests and the benchmark: undecorated at (0, 0), a
// "Press" button at (100, 100) of 120 × 40, and optionally a grid of further buttons.
//   vantrix_a11y_window [--grid N] [--hang-after-ready]
// Prints "ready" once the window is mapped. With --hang-after-ready the main loop stops a
// moment later, so the program never answers an accessibility call again.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool g_hang = false;

gboolean hang(gpointer) {
  for (;;) pause();
  return G_SOURCE_REMOVE;
}

void on_map(GtkWidget*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
  if (g_hang) g_timeout_add(300, hang, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  int grid = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--grid") == 0 && i + 1 < argc) grid = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--hang-after-ready") == 0) g_hang = true;
  }
  gtk_init(&argc, &argv);
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(win), "vantrix-a11y-window");
  gtk_window_set_decorated(GTK_WINDOW(win), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(win), 900, 700);
  gtk_window_move(GTK_WINDOW(win), 0, 0);
  GtkWidget* fixed = gtk_fixed_new();
  GtkWidget* button = gtk_button_new_with_label("Press");
  gtk_widget_set_size_request(button, 120, 40);
  gtk_fixed_put(GTK_FIXED(fixed), button, 100, 100);
  // The grid below the known button: 16 buttons a row, 52 × 36 px apart, each exactly 50 × 34
  // (two-digit labels: a third digit would widen a button past its place).
  for (int i = 0; i < grid; ++i) {
    GtkWidget* b = gtk_button_new_with_label(std::to_string(i % 100).c_str());
    gtk_widget_set_size_request(b, 50, 34);
    gtk_fixed_put(GTK_FIXED(fixed), b, 20 + (i % 16) * 52, 200 + (i / 16) * 36);
  }
  gtk_container_add(GTK_CONTAINER(win), fixed);
  g_signal_connect(win, "map-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer d) -> gboolean {
                     on_map(w, d);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(win);
  gtk_main();
  return 0;
}
