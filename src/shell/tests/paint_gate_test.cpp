// Runs under a private Xvfb (scripts/with-xvfb.sh): a window kept off the screen until its page
// has drawn. A drawing area stands in for the web view; what the screen shows is read from
// the X server.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "shell/paint_gate.h"
#include "support/main_loop.h"

// Last: Xlib's macros (None, Status) clash with gtest's and our names.
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#undef Status

namespace shell::paint_gate {
namespace {

// What the stand-in page has to draw: nothing yet, a frame of an older, smaller size, or its
// frame over the whole view.
enum class Frame { Nothing, Smaller, Whole };

constexpr int kWidth = 200;
constexpr int kHeight = 120;
constexpr unsigned long kPageColour = 0xd02040;  // the frame's colour on a 24-bit screen

class PaintGate : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FATAL_MASK));  // a misuse of GTK fails
  }

  void SetUp() override { open_window(kWaitMs); }

  void open_window(int wait_ms) {
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    page = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), page);
    gtk_window_set_default_size(window, kWidth, kHeight);
    gtk_window_move(window, 40, 30);
    g_signal_connect(page, "draw", G_CALLBACK(draw_page), this);
    gtk_widget_show(page);
    gtk_widget_realize(GTK_WIDGET(window));
    install(window, page, wait_ms);
  }

  void TearDown() override {
    if (window) gtk_widget_destroy(GTK_WIDGET(window));
    run_for(20);
  }

  static gboolean draw_page(GtkWidget*, cairo_t* cr, gpointer self) {
    auto* t = static_cast<PaintGate*>(self);
    ++t->draws;
    if (t->frame == Frame::Nothing) return FALSE;
    cairo_set_source_rgb(cr, 0xd0 / 255.0, 0x20 / 255.0, 0x40 / 255.0);
    if (t->frame == Frame::Smaller) cairo_rectangle(cr, 0, 0, kWidth / 2, kHeight / 2);
    else cairo_rectangle(cr, 0, 0, kWidth, kHeight);
    cairo_fill(cr);
    return FALSE;
  }

  Display* x() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }
  unsigned long xid() { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window))); }

  // Whether the X server lets the screen show any of the window.
  bool on_screen() {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(x(), xid(), ShapeBounding, &count, &ordering);
    if (rects) XFree(rects);
    return count > 0;
  }

  // The pixel the screen shows in the middle of the window.
  unsigned long screen_middle() {
    int wx = 0, wy = 0;
    ::Window child = 0;
    XTranslateCoordinates(x(), xid(), DefaultRootWindow(x()), kWidth / 2 + 10, kHeight / 2 + 10, &wx, &wy, &child);
    XImage* img = XGetImage(x(), DefaultRootWindow(x()), wx, wy, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = img ? XGetPixel(img, 0, 0) & 0xffffff : 0;
    if (img) XDestroyImage(img);
    return p;
  }

  void map_and_settle() {
    gtk_widget_show(GTK_WIDGET(window));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }, 2000));
    run_for(100);
  }

  // The page gets `f` and asks to be drawn, as a web view does when a frame arrives.
  void page_gets(Frame f) {
    frame = f;
    const int before = draws;
    gtk_widget_queue_draw(page);
    ASSERT_TRUE(run_until([&] { return draws > before; }, 2000));
    run_for(50);
  }

  GtkWindow* window = nullptr;
  GtkWidget* page = nullptr;
  Frame frame = Frame::Nothing;
  int draws = 0;
};

TEST_F(PaintGate, AWindowComesOnTheScreenWithItsPagesWholeFrame) {
  map_and_settle();
  EXPECT_FALSE(on_screen()) << "mapped before its page has a frame";

  // Drawn again and again without a frame (a web view restyled for the focus, say), or with
  // one of an older, smaller size: still nothing to see.
  for (Frame f : {Frame::Nothing, Frame::Smaller, Frame::Nothing}) {
    page_gets(f);
    EXPECT_FALSE(on_screen());
  }

  page_gets(Frame::Whole);
  EXPECT_TRUE(on_screen());
  // What then stands on the screen is the frame, not a bare window.
  EXPECT_TRUE(run_until([&] { return screen_middle() == kPageColour; }, 2000)) << std::hex << screen_middle();
}

TEST_F(PaintGate, HiddenAndShownAgainItWaitsOnlyForAFrameItDoesNotHave) {
  map_and_settle();
  page_gets(Frame::Whole);
  ASSERT_TRUE(on_screen());

  // The page still holds its frame: shown again, the window comes at once, without a new draw.
  gtk_widget_hide(GTK_WIDGET(window));
  run_for(50);
  EXPECT_FALSE(on_screen());
  gtk_widget_show(GTK_WIDGET(window));
  EXPECT_TRUE(run_until([&] { return on_screen(); }, 2000));

  // A page that dropped its frame while hidden keeps the window off until it has one again.
  gtk_widget_hide(GTK_WIDGET(window));
  frame = Frame::Nothing;
  map_and_settle();
  EXPECT_FALSE(on_screen());
  page_gets(Frame::Whole);
  EXPECT_TRUE(on_screen());
}

TEST_F(PaintGate, APageThatNeverDrawsHasItsWindowShownAfterTheWait) {
  gtk_widget_destroy(GTK_WIDGET(window));
  open_window(300);
  map_and_settle();
  EXPECT_FALSE(on_screen());
  EXPECT_TRUE(run_until([&] { return on_screen(); }, 2000)) << "kept off the screen for good";
}

TEST_F(PaintGate, AWindowDestroyedWhileWaitingIsLeftAlone) {
  gtk_widget_destroy(GTK_WIDGET(window));
  open_window(200);
  map_and_settle();
  gtk_widget_queue_draw(page);
  gtk_widget_destroy(GTK_WIDGET(window));
  window = nullptr;
  // The wait's end and the look at the page find nothing to touch (a GTK critical is fatal
  // here, and the sanitizer sees any use of the freed window).
  run_for(400);

  open_window(kWaitMs);
  map_and_settle();
  page_gets(Frame::Whole);
  EXPECT_TRUE(on_screen());
}

}  // namespace
}  // namespace shell::paint_gate
