// Runs under a private Xvfb (scripts/with-xvfb.sh): the overlay's way into view. A drawing area
// stands in for the page; the window's place is read from the X server. Run twice: as it
// comes, and with GTK's units two physical pixels (GDK_SCALE=2), where places given in
// physical pixels must land there all the same.
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard_focus.h"
#include "platform/window_stacking.h"
#include "shell/overlay_window.h"
#include "support/main_loop.h"

namespace shell::overlay_window {
namespace {

class OverlayWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FATAL_MASK));  // a misuse of GTK fails
  }

  void SetUp() override { open_window(); }

  // A parked window whose page has painted its first frame.
  void open_window() {
    window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_POPUP));
    page = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), page);
    gtk_window_set_default_size(window, 200, 100);
    g_signal_connect(page, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer self) {
                       ++static_cast<OverlayWindow*>(self)->draws;
                       return FALSE;
                     }),
                     this);
    park(window);
    gtk_widget_show_all(GTK_WIDGET(window));
    run_until([&] { return draws > 0; }, 2000);  // the first paint after the map
    run_for(50);
    // Parked off every screen, also where GTK's units are two physical pixels: X keeps places
    // in 16 bits, and a place past them wraps round onto the screen.
    const int right = place().x + 200 * gtk_widget_get_scale_factor(GTK_WIDGET(window));
    ASSERT_LT(right, 0);
    ASSERT_LT(place().y, 0);
  }

  void TearDown() override {
    put_away(window);
    gtk_widget_destroy(GTK_WIDGET(window));
    run_for(20);
  }

  // Where the server has the window now, in physical pixels as the capture names places.
  GdkPoint place() {
    gdk_display_sync(gdk_display_get_default());
    GdkPoint p{};
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
    gdk_window_get_origin(g, &p.x, &p.y);
    const int scale = gdk_window_get_scale_factor(g);
    return GdkPoint{p.x * scale, p.y * scale};
  }
  bool in_view() { return place().x == kClient.x && place().y == kClient.y; }

  static constexpr geometry::Rect kClient{10, 20, 200, 100};
  GtkWindow* window = nullptr;
  GtkWidget* page = nullptr;
  int draws = 0;
};

// Whether this program holds the pointer grabbed.
bool pointer_grabbed() {
  GdkDisplay* display = gdk_display_get_default();
  return gdk_display_device_is_grabbed(display, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
}

TEST_F(OverlayWindow, LendsTheKeyboardAndPointerWhileOnlyPartOfItTakesTheMouse) {
  bring_into_view(window, page, kClient);
  int before = draws;
  gtk_widget_queue_draw(page);
  ASSERT_TRUE(run_until([&] { return draws > before && in_view(); }, 2000));
  take_input(window, page);
  ASSERT_TRUE(run_until(pointer_grabbed, 2000));

  // The grab would bring the window every click, whatever its input shape.
  const auto released = [] { return !pointer_grabbed(); };
  lend_input(window);
  EXPECT_TRUE(run_until(released, 2000));
  // Ungrabbed, it keeps the keyboard focus, so that Escape still reaches its page.
  EXPECT_EQ(platform::focused_window(), platform::native_window_id(window));
  reclaim_input(window);
  EXPECT_TRUE(run_until(pointer_grabbed, 2000));

  // Put away, the window takes nothing back.
  put_away(window);
  EXPECT_TRUE(run_until(released, 2000));
  reclaim_input(window);
  run_for(50);
  EXPECT_FALSE(pointer_grabbed());
}

TEST_F(OverlayWindow, ComesIntoViewWithThePagesNextFrame) {
  ASSERT_FALSE(in_view());
  bring_into_view(window, page, kClient);
  run_for(100);
  EXPECT_FALSE(in_view()) << "the page painted nothing new yet: the window stays parked";

  int before = draws;
  gtk_widget_queue_draw(page);
  ASSERT_TRUE(run_until([&] { return draws > before; }, 2000));
  EXPECT_TRUE(in_view());
}

TEST_F(OverlayWindow, ARepaintForTheFocusIsNoNewFrame) {
  bring_into_view(window, page, kClient);
  // Taking the input focuses the page: its state changes, and it repaints its old frame.
  gtk_widget_set_state_flags(page, GTK_STATE_FLAG_FOCUSED, FALSE);
  gtk_widget_queue_draw(page);
  int before = draws;
  ASSERT_TRUE(run_until([&] { return draws > before; }, 2000));
  run_for(30);
  EXPECT_FALSE(in_view());

  before = draws;
  gtk_widget_queue_draw(page);
  ASSERT_TRUE(run_until([&] { return draws > before; }, 2000));
  EXPECT_TRUE(in_view());
}

TEST_F(OverlayWindow, StaysParkedWhenThePagePaintsNothing) {
  std::optional<bool> told;
  bring_into_view(window, page, kClient, [&](bool in_view) { told = in_view; });
  // Its old frame is not the capture: shown, it would stand on the screen for as long as the
  // page takes.
  ASSERT_TRUE(run_until([&] { return told.has_value(); }, kRevealWaitMs + 2000));
  EXPECT_FALSE(*told);
  EXPECT_FALSE(in_view());
}

TEST_F(OverlayWindow, TellsOnceWhetherTheWindowCameIntoView) {
  std::vector<std::string> told;
  auto note = [&](const char* who) { return [&told, who](bool in_view) { told.push_back(std::string(who) + (in_view ? "+" : "-")); }; };
  bring_into_view(window, page, kClient, note("first"));
  bring_into_view(window, page, kClient, note("second"));  // takes the first one's place
  int before = draws;
  gtk_widget_queue_draw(page);
  ASSERT_TRUE(run_until([&] { return draws > before; }, 2000));
  EXPECT_TRUE(in_view());
  bring_into_view(window, page, kClient, note("third"));
  put_away(window);
  run_for(50);
  EXPECT_EQ(told, (std::vector<std::string>{"first-", "second+", "third-"}));
}

TEST_F(OverlayWindow, AWindowDestroyedWhileWaitingIsLeftAlone) {
  std::vector<bool> told;
  bring_into_view(window, page, kClient, [&](bool in_view) { told.push_back(in_view); });
  GtkWindow* gone = window;
  g_object_add_weak_pointer(G_OBJECT(gone), reinterpret_cast<gpointer*>(&gone));
  gtk_widget_destroy(GTK_WIDGET(window));
  EXPECT_EQ(gone, nullptr) << "the waiting request keeps the destroyed window alive";

  // The time-out finds no window to move (a GTK critical is fatal here, and the sanitizer
  // sees any use of the freed one) and tells the waiting side once that nothing came into view.
  ASSERT_TRUE(run_until([&] { return !told.empty(); }, kRevealWaitMs + 2000));
  run_for(50);
  EXPECT_EQ(told, std::vector<bool>{false});

  // Nothing of the given-up request is left over: a new window comes into view with its page.
  draws = 0;
  open_window();
  bring_into_view(window, page, kClient);
  int before = draws;
  gtk_widget_queue_draw(page);
  ASSERT_TRUE(run_until([&] { return draws > before; }, 2000));
  EXPECT_TRUE(in_view());
}

TEST_F(OverlayWindow, PutAwayBeforeThePagePaintedStaysAway) {
  bring_into_view(window, page, kClient);
  put_away(window);
  gtk_widget_queue_draw(page);
  run_for(kRevealWaitMs + 100);
  EXPECT_FALSE(in_view());

  // A later request is not held up by the one given up.
  bring_into_view(window, page, kClient);
  gtk_widget_queue_draw(page);
  EXPECT_TRUE(run_until([&] { return in_view(); }, 2000));
}

}  // namespace
}  // namespace shell::overlay_window
