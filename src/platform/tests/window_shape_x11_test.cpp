// A window's shape on the screen, set in X alone, inside a private X server: the server clips
// what it shows while GTK goes on painting the whole window.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/window_shape.h"
#include "support/main_loop.h"

// Last: Xlib's macros (None, Status) clash with gtest's and our names.
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#undef Status

namespace {

using geometry::Rect;

// The window's bounding shape as the X server holds it, sorted.
std::vector<std::tuple<int, int, int, int>> server_shape(GtkWindow* window) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(g));
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(x, gdk_x11_window_get_xid(g), ShapeBounding, &count, &ordering);
  std::vector<std::tuple<int, int, int, int>> out;
  for (int i = 0; i < count; ++i) out.emplace_back(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
  if (rects) XFree(rects);
  std::sort(out.begin(), out.end());
  return out;
}

class WindowShape : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

  void SetUp() override {
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_POPUP));
    GtkWidget* page = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), page);
    gtk_window_set_default_size(window, 300, 200);
    g_signal_connect(page, "draw", G_CALLBACK(on_draw), this);
    gtk_widget_show_all(GTK_WIDGET(window));
    ASSERT_TRUE(run_until([&] { return draws > 0; }, 3000));
  }
  void TearDown() override { gtk_widget_destroy(GTK_WIDGET(window)); }

  static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* t = static_cast<WindowShape*>(self);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    t->clip = Rect{static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2 - x1),
                   static_cast<int32_t>(y2 - y1)};
    ++t->draws;
    return FALSE;
  }

  // The area the page paints on its next full repaint.
  Rect next_paint() {
    const int before = draws;
    gtk_widget_queue_draw(GTK_WIDGET(window));
    EXPECT_TRUE(run_until([&] { return draws > before; }, 3000));
    return clip;
  }

  GtkWindow* window = nullptr;
  int draws = 0;
  Rect clip{};
};

TEST_F(WindowShape, TheServerShowsOnlyTheAreasWhileGtkPaintsTheWholeWindow) {
  ASSERT_EQ(platform::set_window_visible_shape(window, std::vector<Rect>{{10, 0, 100, 20}, {0, 50, 4, 100}, {5, 5, 0, 0}}),
            std::nullopt);
  using R = std::tuple<int, int, int, int>;
  EXPECT_EQ(server_shape(window), (std::vector<R>{{0, 50, 4, 100}, {10, 0, 100, 20}}));  // the empty one dropped
  // Told of no shape, GTK goes on painting all of the window.
  EXPECT_EQ(next_paint(), (Rect{0, 0, 300, 200}));

  // An empty list shows nothing; none shows the whole window again.
  ASSERT_EQ(platform::set_window_visible_shape(window, std::vector<Rect>{}), std::nullopt);
  EXPECT_TRUE(server_shape(window).empty());
  ASSERT_EQ(platform::set_window_visible_shape(window, std::nullopt), std::nullopt);
  EXPECT_EQ(server_shape(window), (std::vector<R>{{0, 0, 300, 200}}));
}

TEST(WindowShapeUnrealized, AWindowNotRealizedYetIsRefused) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_POPUP));
  EXPECT_NE(platform::set_window_visible_shape(window, std::vector<Rect>{{0, 0, 1, 1}}), std::nullopt);
  gtk_widget_destroy(GTK_WIDGET(window));
}

}  // namespace
