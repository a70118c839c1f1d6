// The memory a web view takes before any page of ours is in it: one window of the screen's
// size holding one WebKit view, set up as the program sets up its own (the same environment,
// painted directly), showing an empty page, or with --webgl an empty page with a 1 × 1 WebGL2
// canvas drawn once, which loads the GL driver the overlay's renderer draws with. memory.sh
// prints its figures beside the program's. Prints "ready" once the page has loaded.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

#include "platform/graphics_environment.h"

namespace {

constexpr const char* kWebGlPage =
    "<canvas width=1 height=1></canvas><script>"
    "const gl = document.querySelector('canvas').getContext('webgl2');"
    "gl.clearColor(0, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); gl.finish();"
    "</script>";

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::puts("ready");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  platform::keep_gpu_driver_out_of_program();
  const bool webgl = argc > 1 && std::strcmp(argv[1], "--webgl") == 0;
  gtk_init(&argc, &argv);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GdkScreen* screen = gtk_widget_get_screen(window);
  GdkRectangle area{};
  gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_screen_get_display(screen)), &area);
  gtk_window_set_default_size(GTK_WINDOW(window), area.width, area.height);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, nullptr));
  g_object_unref(settings);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  if (webgl) {
    webkit_web_view_load_html(view, kWebGlPage, "about:blank");
  } else {
    webkit_web_view_load_uri(view, "about:blank");
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
