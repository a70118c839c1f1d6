#include "shell/overlay_window.h"

#include <optional>

#include <spdlog/spdlog.h>

#include "platform/keyboard_focus.h"

// Last: Xlib defines macros (Status among them) that would rename our own types.
#include <gdk/gdkx.h>
#undef Status

namespace shell::overlay_window {
namespace {

// Off the left and top of any desktop; the protocol's coordinates stop at -32768.
constexpr int kParkedAt = -32000;
// A refused grab is tried again this often, this many times (a key held for up to 1 s).
constexpr guint kGrabRetryMs = 10;
constexpr int kGrabTries = 100;

struct InputState {
  unsigned round = 0;  // a new one for every take and every put-away; stale retries stop
  bool grabbed = false;
  bool remembered = false;  // focus_before is the focus from before the last take
  std::optional<uint64_t> focus_before;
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

}  // namespace

std::optional<uint64_t> native_id(GtkWindow* window) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
  if (!g || !GDK_IS_X11_WINDOW(g)) return std::nullopt;
  return static_cast<uint64_t>(gdk_x11_window_get_xid(g));
}

void park(GtkWindow* window) {
  // GTK's own idea of the place, for its later configure requests; before the first map it
  // is only recorded, so the native window is moved too.
  gtk_window_move(window, kParkedAt, kParkedAt);
  if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_move(g, kParkedAt, kParkedAt);
}

void bring_into_view(GtkWindow* window, const platform::DesktopRect& client) {
  gtk_window_move(window, client.x, client.y);
  // Unmanaged windows stack in the order they were raised: above whatever came since.
  if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window))) gdk_window_raise(g);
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
  gtk_widget_grab_focus(page);
  if (s.grabbed || try_grab(window)) return;
  g_timeout_add_full(G_PRIORITY_DEFAULT, kGrabRetryMs, retry_grab, new Retry{window, s.round, 0},
                     [](gpointer p) { delete static_cast<Retry*>(p); });
}

void put_away(GtkWindow* window) {
  InputState& s = input();
  ++s.round;
  if (s.grabbed) gdk_seat_ungrab(seat());
  s.grabbed = false;
  park(window);
  gdk_display_flush(gdk_display_get_default());
  if (!s.remembered) return;
  s.remembered = false;
  if (auto st = platform::focus_window(s.focus_before)) spdlog::warn("[遮罩输入] 归还键盘焦点失败: {}", *st);
}

}  // namespace shell::overlay_window
