#include "shell/paint_gate.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "platform/window_shape.h"

namespace shell::paint_gate {
namespace {

constexpr const char* kKey = "vantrix-paint-gate";

struct Gate {
  GtkWindow* window = nullptr;
  GtkWidget* view = nullptr;
  bool held = false;     // the screen shows nothing of the window
  bool probing = false;  // the view draws into a picture of ours
  guint probe = 0;       // a look at the page, to come
  int wait_ms = kWaitMs;
  guint wait = 0;        // the time-out of a map that waits for the page
  gint64 mapped_at = 0;  // µs, g_get_monotonic_time
};

Gate* gate_of(GtkWidget* window) { return static_cast<Gate*>(g_object_get_data(G_OBJECT(window), kKey)); }

void stop(guint& source) {
  if (source) g_source_remove(source);
  source = 0;
}

void hold(Gate& g) {
  if (auto err = platform::set_window_visible_shape(g.window, std::vector<geometry::Rect>{})) {
    spdlog::warn("[窗口] 无法在页面画出前隐藏窗口: {}", *err);
    return;
  }
  g.held = true;
}

void let_show(Gate& g) {
  stop(g.wait);
  stop(g.probe);
  if (!g.held) return;
  g.held = false;
  if (auto err = platform::set_window_visible_shape(g.window, std::nullopt)) spdlog::warn("[窗口] 无法显示窗口: {}", *err);
}

// Whether the view's page, drawn into a picture of the view's size, covers all of it: before
// its first frame the view draws nothing there.
bool page_has_frame(Gate& g) {
  const int scale = std::max(gtk_widget_get_scale_factor(g.view), 1);
  const int width = gtk_widget_get_allocated_width(g.view) * scale;
  const int height = gtk_widget_get_allocated_height(g.view) * scale;
  if (width <= 0 || height <= 0) return false;
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_set_device_scale(picture, scale, scale);
  cairo_t* cr = cairo_create(picture);
  g.probing = true;
  gtk_widget_draw(g.view, cr);
  g.probing = false;
  cairo_destroy(cr);
  cairo_surface_flush(picture);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  bool covered = data != nullptr;
  for (int y = 0; covered && y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      if ((row[x] >> 24) != 0xff) {
        covered = false;
        break;
      }
    }
  }
  cairo_surface_destroy(picture);
  return covered;
}

gboolean look_at_page(gpointer data) {
  auto* g = static_cast<Gate*>(data);
  g->probe = 0;
  if (!g->held || !gtk_widget_get_mapped(GTK_WIDGET(g->window)) || !page_has_frame(*g)) return G_SOURCE_REMOVE;
  spdlog::debug("[窗口] 页面已画出，映射 {} ms 后显示窗口", (g_get_monotonic_time() - g->mapped_at) / 1000);
  let_show(*g);
  return G_SOURCE_REMOVE;
}

void look_soon(Gate& g) {
  if (!g.probe) g.probe = g_idle_add(look_at_page, &g);
}

gboolean waited_too_long(gpointer data) {
  auto* g = static_cast<Gate*>(data);
  g->wait = 0;
  spdlog::warn("[窗口] 页面 {} ms 内没有画出，窗口照原样显示", g->wait_ms);
  let_show(*g);
  return G_SOURCE_REMOVE;
}

// Once the window is on the screen: the page may have drawn before.
gboolean on_map_event(GtkWidget* window, GdkEvent*, gpointer) {
  Gate* g = gate_of(window);
  if (!g || !g->held || g->wait) return FALSE;
  g->mapped_at = g_get_monotonic_time();
  g->wait = g_timeout_add(static_cast<guint>(g->wait_ms), waited_too_long, g);
  look_soon(*g);
  return FALSE;
}

void on_unmap(GtkWidget* window, gpointer) {
  Gate* g = gate_of(window);
  if (!g) return;
  stop(g->wait);
  stop(g->probe);
  hold(*g);
}

// Held, the window lets nothing of a paint reach the screen, but a paint still means that
// something changed: a new frame of the page, perhaps.
gboolean on_view_draw(GtkWidget* view, cairo_t*, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(view);
  Gate* g = GTK_IS_WINDOW(window) ? gate_of(window) : nullptr;
  if (g && g->held && !g->probing && gtk_widget_get_mapped(window)) look_soon(*g);
  return FALSE;
}

}  // namespace

void install(GtkWindow* window, GtkWidget* view, int wait_ms) {
  if (gate_of(GTK_WIDGET(window))) return;
  auto* g = new Gate{window, view};
  g->wait_ms = wait_ms;
  g_object_set_data_full(G_OBJECT(window), kKey, g, [](gpointer p) {
    auto* gate = static_cast<Gate*>(p);
    stop(gate->wait);
    stop(gate->probe);
    delete gate;
  });
  g_signal_connect(window, "map-event", G_CALLBACK(on_map_event), nullptr);
  g_signal_connect(window, "unmap", G_CALLBACK(on_unmap), nullptr);
  g_signal_connect(view, "draw", G_CALLBACK(on_view_draw), nullptr);
  if (!gtk_widget_get_mapped(GTK_WIDGET(window))) hold(*g);
}

}  // namespace shell::paint_gate
