#include "shell/overlay_window.h"

#include <optional>
#include <utility>

#include <spdlog/spdlog.h>

#include "platform/keyboard_focus.h"
#include "platform/window_stacking.h"

namespace shell::overlay_window {
namespace {

int scale_of(GtkWindow* window) { return std::max(gtk_widget_get_scale_factor(GTK_WIDGET(window)), 1); }

void move_to(GtkWindow* window, const geometry::Rect& client) {
  const geometry::Rect l = logical(window, client);
  gtk_window_move(window, l.x, l.y);
}

// Off the left and top of any desktop; the protocol's coordinates stop at -32768.
constexpr int kParkedAt = -32000;
// A refused grab is tried again this often, this many times (a key held for up to 1 s).
constexpr guint kGrabRetryMs = 10;
constexpr int kGrabTries = 100;

struct InputState {
  unsigned round = 0;  // a new one for every take and every put-away; stale retries stop
  bool grabbed = false;
  bool in_view = false;
  GtkWidget* page = nullptr;  // what `take_input` gave the focus to
  int dialogs = 0;            // modal dialogs of the page now open over the window
  bool remembered = false;  // focus_before is the focus from before the last take
  std::optional<uint64_t> focus_before;
  // Buttons held when the window was put away. Their release went to whatever lay beneath,
  // so the page's view still takes them for held, and would take the next capture's first
  // press for a mere move: the next take ends them first.
  GdkModifierType held_at_put_away = GdkModifierType(0);
};

InputState& input() {
  static InputState s;
  return s;
}

GdkSeat* seat() { return gdk_display_get_default_seat(gdk_display_get_default()); }

bool try_grab(GtkWindow* window) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  if (!g || !gdk_window_is_visible(g)) return false;
  GdkGrabStatus st = gdk_seat_grab(seat(), g, GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr, nullptr, nullptr, nullptr);
  input().grabbed = st == GDK_GRAB_SUCCESS;
  return input().grabbed;
}

constexpr guint kButtons = 3;

GdkModifierType held_buttons() {
  GdkDevice* pointer = gdk_seat_get_pointer(seat());
  GdkWindow* root = gdk_get_default_root_window();
  GdkModifierType mask = GdkModifierType(0);
  if (pointer && root) gdk_window_get_device_position(root, pointer, nullptr, nullptr, &mask);
  return GdkModifierType(mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK));
}

// The releases the page never got, where the pointer stands now.
void end_presses(GtkWidget* page, GdkModifierType held) {
  GdkWindow* w = gtk_widget_get_window(page);
  GdkDevice* pointer = gdk_seat_get_pointer(seat());
  if (!w || !pointer) return;
  for (guint button = 1; button <= kButtons; ++button) {
    const auto bit = GdkModifierType(GDK_BUTTON1_MASK << (button - 1));
    if (!(held & bit)) continue;
    GdkEvent* ev = gdk_event_new(GDK_BUTTON_RELEASE);
    ev->button.window = GDK_WINDOW(g_object_ref(w));
    ev->button.send_event = TRUE;
    ev->button.time = GDK_CURRENT_TIME;
    ev->button.button = button;
    ev->button.state = held;
    gdk_window_get_device_position_double(w, pointer, &ev->button.x, &ev->button.y, nullptr);
    gdk_window_get_device_position_double(gdk_get_default_root_window(), pointer, &ev->button.x_root,
                                          &ev->button.y_root, nullptr);
    gdk_event_set_device(ev, pointer);
    gtk_widget_event(page, ev);
    gdk_event_free(ev);
    held = GdkModifierType(held & ~bit);
  }
}

// Stops the grab and any retry of it.
void release(InputState& s) {
  ++s.round;
  if (s.grabbed) gdk_seat_ungrab(seat());
  s.grabbed = false;
}

// Puts the window right beneath the dialog's frame. The window manager stacks its own windows
// among themselves only, so a later raise of the dialog keeps this order.
void lie_beneath(GtkWindow* window, GtkWindow* dialog) {
  auto d = platform::native_window_id(dialog);
  if (!d) return;
  if (auto st = platform::stack_beneath(window, *d)) spdlog::warn("[遮罩输入] 遮罩移到对话框之下失败: {}", *st);
}

struct Hosted {
  GtkWindow* window;
  gulong on_map, on_unmap;
};

// The window went while a dialog of its page was open (its page closed it): nothing of the
// take of the input may reach it when the dialog closes, nor a retry of its grab.
void overlay_destroyed(GtkWidget*, gpointer) {
  InputState& s = input();
  release(s);
  s.in_view = false;
  s.page = nullptr;
}

gboolean dialog_mapped(GtkWidget* dialog, GdkEvent*, gpointer data) {
  auto* h = static_cast<Hosted*>(data);
  if (input().in_view) lie_beneath(h->window, GTK_WINDOW(dialog));
  return FALSE;
}

void dialog_unmapped(GtkWidget* dialog, gpointer data) {
  auto* h = static_cast<Hosted*>(data);
  g_signal_handler_disconnect(dialog, h->on_map);
  g_signal_handler_disconnect(dialog, h->on_unmap);  // frees h
}

void dialog_gone(GtkWindow* window) {
  InputState& s = input();
  if (--s.dialogs > 0 || !s.in_view) return;
  if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_raise(g);
  if (s.page) take_input(window, s.page);
}

// A popup of the page (a <select>'s list) holds a grab of its own, which ends the window's:
// once the popup's grab is gone, the window takes the keyboard and the pointer again, or
// every key would go to the window focused before the capture.
constexpr int kPopupGrabTries = 100;

struct AfterPopup {
  GtkWindow* window;
  int tries = 0;
};

gboolean reclaim_after_popup(gpointer data) {
  auto* wait = static_cast<AfterPopup*>(data);
  // Taken again meanwhile (a dialog's close takes the input itself): the grab seen is ours.
  if (input().grabbed) return G_SOURCE_REMOVE;
  GdkDevice* keyboard = gdk_seat_get_keyboard(seat());
  if (keyboard && gdk_display_device_is_grabbed(gdk_display_get_default(), keyboard) &&
      ++wait->tries < kPopupGrabTries)
    return G_SOURCE_CONTINUE;
  reclaim_input(wait->window);
  return G_SOURCE_REMOVE;
}

void page_grab_notify(GtkWidget*, gboolean unshadowed, gpointer window) {
  if (!unshadowed) {
    input().grabbed = false;
    return;
  }
  g_timeout_add_full(G_PRIORITY_DEFAULT, kGrabRetryMs, reclaim_after_popup,
                     new AfterPopup{GTK_WINDOW(g_object_ref(window))}, [](gpointer p) {
                       auto* wait = static_cast<AfterPopup*>(p);
                       g_object_unref(wait->window);
                       delete wait;
                     });
}

struct Retry {
  GtkWindow* window;
  unsigned round;
  int tries;
};

gboolean retry_grab(gpointer data) {
  auto* r = static_cast<Retry*>(data);
  InputState& s = input();
  if (r->round != s.round) return G_SOURCE_REMOVE;  // put away or taken again meanwhile
  if (try_grab(r->window)) {
    spdlog::debug("[遮罩输入] 第 {} 次尝试取得键盘与指针", r->tries + 1);
    return G_SOURCE_REMOVE;
  }
  if (++r->tries < kGrabTries) return G_SOURCE_CONTINUE;
  // Somebody else holds the keyboard: at least the focus comes here once they let go.
  spdlog::warn("[遮罩输入] {} ms 内未能取得键盘与指针，改为只设置键盘焦点", kGrabTries * kGrabRetryMs);
  if (auto xid = native_id(r->window)) {
    if (auto st = platform::focus_window(*xid)) spdlog::warn("[遮罩输入] {}", *st);
  }
  return G_SOURCE_REMOVE;
}

// A move into view that waits for the page's next frame. Every request and every park starts
// a new round, so that a late draw or time-out of an older request does nothing.
struct Reveal {
  bool pending = false;
  unsigned round = 0;
  geometry::Rect client{};
  GtkWidget* page = nullptr;
  std::function<void(bool)> done;
  // A change of the page's state (it takes the focus with the input) repaints its last frame
  // within a frame's time; that draw is not a new frame.
  gint64 restyled_at = 0;  // µs, g_get_monotonic_time
};

constexpr gint64 kRestyleDrawUs = 20'000;

Reveal& reveal() {
  static Reveal r;
  return r;
}

// Tells the waiting side once, after the state is settled: it may ask again at once.
void finish(Reveal& r, bool in_view) {
  r.pending = false;
  auto done = std::move(r.done);
  r.done = nullptr;
  if (done) done(in_view);
}

// A newer request takes the place of a reveal still waiting for its frame: that one ends as
// not shown, and its late time-out finds a round that is no longer its own.
void drop_pending_reveal() {
  Reveal& r = reveal();
  ++r.round;
  if (r.pending) finish(r, false);
}

void reveal_now(GtkWindow* window) {
  Reveal& r = reveal();
  if (!r.pending) return;
  move_to(window, r.client);
  // Unmanaged windows stack in the order they were raised: above whatever came since.
  if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_raise(g);
  // Only now: focusing the page restyles it, and that repaint of the old frame is no new one.
  if (r.page) take_input(window, r.page);
  gdk_display_flush(gdk_display_get_default());
  finish(r, true);
}

// Runs before the page paints, so that this very paint already lands on the screen. While the
// window is parked nothing exposes it: a draw then is the page's new frame, or its old one
// repainted for a change of its state.
gboolean page_draws(GtkWidget*, cairo_t*, gpointer window) {
  Reveal& r = reveal();
  if (!r.pending) return FALSE;
  if (r.restyled_at && g_get_monotonic_time() - r.restyled_at < kRestyleDrawUs) {
    r.restyled_at = 0;
    return FALSE;
  }
  reveal_now(GTK_WINDOW(window));
  return FALSE;
}

void page_restyled(GtkWidget*, GtkStateFlags, gpointer) {
  if (reveal().pending) reveal().restyled_at = g_get_monotonic_time();
}

// The window is held weakly: one destroyed meanwhile is not touched.
struct LateReveal {
  GtkWindow* window;
  unsigned round;

  LateReveal(GtkWindow* w, unsigned r) : window(w), round(r) {
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  }
  ~LateReveal() {
    if (window) g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  }
  LateReveal(const LateReveal&) = delete;
  LateReveal& operator=(const LateReveal&) = delete;
};

gboolean reveal_late(gpointer data) {
  auto* late = static_cast<LateReveal*>(data);
  if (late->round == reveal().round && reveal().pending) {
    spdlog::warn("[遮罩显示] 页面 {} ms 内没有画出新帧，遮罩留在屏幕外", kRevealWaitMs);
    input().in_view = false;  // a dialog of the page stands on its own
    finish(reveal(), false);
  }
  return G_SOURCE_REMOVE;
}

struct PaintWait {
  std::function<void()> then;
  GtkWidget* page;
  GdkFrameClock* clock;
  gulong on_draw = 0, on_paint = 0;
  guint timer = 0;
  bool drawn = false;
};

void end_wait(PaintWait* w) {
  g_signal_handler_disconnect(w->page, w->on_draw);
  g_signal_handler_disconnect(w->clock, w->on_paint);
  if (w->timer) g_source_remove(w->timer);
  auto then = std::move(w->then);
  g_object_unref(w->page);
  g_object_unref(w->clock);
  delete w;
  then();
}

}  // namespace

std::optional<uint64_t> native_id(GtkWindow* window) { return platform::native_window_id(window); }

geometry::Rect logical(GtkWindow* window, const geometry::Rect& physical) {
  return geometry::unscale(physical, scale_of(window));
}

void after_next_paint(GtkWidget* page, std::function<void()> then, int limit_ms) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(page);
  if (!clock) return then();
  auto* w = new PaintWait{std::move(then), GTK_WIDGET(g_object_ref(page)), GDK_FRAME_CLOCK(g_object_ref(clock))};
  w->on_draw = g_signal_connect_after(page, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
                                        static_cast<PaintWait*>(data)->drawn = true;
                                        return FALSE;
                                      }),
                                      w);
  // A frame that began before the page was painted does not hold that paint: only the end of
  // a frame in which it was drawn counts.
  w->on_paint = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                                   auto* wait = static_cast<PaintWait*>(data);
                                   if (wait->drawn) end_wait(wait);
                                 }),
                                 w);
  w->timer = g_timeout_add(static_cast<guint>(limit_ms), +[](gpointer data) -> gboolean {
    auto* wait = static_cast<PaintWait*>(data);
    wait->timer = 0;
    end_wait(wait);
    return G_SOURCE_REMOVE;
  }, w);
}

void park(GtkWindow* window) {
  drop_pending_reveal();
  input().in_view = false;
  // GTK's own idea of the place, for its later configure requests; before the first map it
  // is only recorded, so the native window is moved too.
  // In GTK's units, so that the physical place stays within X's 16-bit coordinates.
  const int at = kParkedAt / scale_of(window);
  gtk_window_move(window, at, at);
  if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_move(g, at, at);
}

void bring_into_view(GtkWindow* window, GtkWidget* page, const geometry::Rect& client,
                     std::function<void(bool)> done) {
  drop_pending_reveal();
  Reveal& r = reveal();
  input().in_view = true;
  r.pending = true;
  r.client = client;
  r.page = page;
  r.done = std::move(done);
  r.restyled_at = 0;
  if (!g_object_get_data(G_OBJECT(page), "vantrix-reveal")) {
    g_signal_connect(page, "draw", G_CALLBACK(page_draws), window);
    g_signal_connect(page, "state-flags-changed", G_CALLBACK(page_restyled), nullptr);
    g_object_set_data(G_OBJECT(page), "vantrix-reveal", window);
  }
  g_timeout_add_full(G_PRIORITY_DEFAULT, kRevealWaitMs, reveal_late, new LateReveal{window, r.round},
                     [](gpointer p) { delete static_cast<LateReveal*>(p); });
}

void move_into_view(GtkWindow* window, GtkWidget* page, const geometry::Rect& client) {
  drop_pending_reveal();
  input().in_view = true;
  move_to(window, client);
  take_input(window, page);
  gdk_display_flush(gdk_display_get_default());
}

void take_input(GtkWindow* window, GtkWidget* page) {
  InputState& s = input();
  ++s.round;
  if (!s.remembered) {
    auto focus = platform::focused_window();
    if (!focus || focus != native_id(window)) {
      s.focus_before = focus;
      s.remembered = true;
    }
  }
  s.page = page;
  if (!g_object_get_data(G_OBJECT(page), "vantrix-popups")) {
    g_signal_connect(page, "grab-notify", G_CALLBACK(page_grab_notify), window);
    g_object_set_data(G_OBJECT(page), "vantrix-popups", window);
  }
  gtk_widget_grab_focus(page);
  if (s.held_at_put_away) end_presses(page, std::exchange(s.held_at_put_away, GdkModifierType(0)));
  if (s.grabbed || try_grab(window)) return;
  g_timeout_add_full(G_PRIORITY_DEFAULT, kGrabRetryMs, retry_grab, new Retry{window, s.round, 0},
                     [](gpointer p) { delete static_cast<Retry*>(p); });
}

void lend_input(GtkWindow* window) {
  release(input());
  gdk_display_flush(gdk_display_get_default());
  if (auto st = platform::focus_window(native_id(window))) spdlog::warn("[遮罩输入] 保留键盘焦点失败: {}", *st);
}

void reclaim_input(GtkWindow* window) {
  InputState& s = input();
  if (s.in_view && s.page && s.dialogs == 0) take_input(window, s.page);
}

void put_away(GtkWindow* window) {
  InputState& s = input();
  s.held_at_put_away = held_buttons();
  release(s);
  park(window);
  gdk_display_flush(gdk_display_get_default());
  if (!s.remembered) return;
  s.remembered = false;
  if (auto st = platform::focus_window(s.focus_before)) spdlog::warn("[遮罩输入] 归还键盘焦点失败: {}", *st);
}

void keep_focus_given() { input().remembered = false; }

void show_dialog(GtkWindow* window, GtkWindow* dialog) {
  InputState& s = input();
  gtk_window_set_position(dialog, GTK_WIN_POS_CENTER);
  if (!s.in_view) {
    // Nothing to be modal to, and modal to the whole program it would leave the next capture
    // deaf to every key and click, with the message hidden beneath it.
    gtk_window_set_modal(dialog, FALSE);
    gtk_widget_show(GTK_WIDGET(dialog));
    return;
  }
  gtk_window_set_transient_for(dialog, window);
  // Above the pins and other windows kept on top, which would otherwise come between.
  gtk_window_set_keep_above(dialog, TRUE);
  release(s);
  gdk_display_flush(gdk_display_get_default());
  ++s.dialogs;
  if (!g_object_get_data(G_OBJECT(window), "vantrix-dialog-host")) {
    g_object_set_data(G_OBJECT(window), "vantrix-dialog-host", window);
    g_signal_connect(window, "destroy", G_CALLBACK(overlay_destroyed), nullptr);
  }
  auto* h = new Hosted{window, 0, 0};
  h->on_map = g_signal_connect(dialog, "map-event", G_CALLBACK(dialog_mapped), h);
  h->on_unmap = g_signal_connect_data(
      dialog, "unmap", G_CALLBACK(dialog_unmapped), h,
      [](gpointer p, GClosure*) {
        auto* hosted = static_cast<Hosted*>(p);
        dialog_gone(hosted->window);
        delete hosted;
      },
      GConnectFlags(0));
  gtk_widget_show(GTK_WIDGET(dialog));
}

}  // namespace shell::overlay_window
