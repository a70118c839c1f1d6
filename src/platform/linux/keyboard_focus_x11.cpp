// The X server's input focus, over one XCB connection of our own kept for the process. XCB
// because a checked request hands its error (a window gone meanwhile) back to the caller,
// whereas Xlib reports it through the one process-wide handler that GDK owns.
#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>

#include "platform/keyboard_focus.h"

namespace platform {
namespace {

struct Connection {
  std::mutex mu;
  xcb_connection_t* conn = nullptr;
  bool tried = false;
};

// Under the lock: the connection, opened at the first use; none without a display.
xcb_connection_t* open(Connection& c) {
  if (!c.tried) {
    c.tried = true;
    c.conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c.conn)) {
      xcb_disconnect(c.conn);
      c.conn = nullptr;
    }
  }
  return c.conn;
}

Connection& connection() {
  static Connection c;
  return c;
}

}  // namespace

std::optional<uint64_t> focused_window() {
  Connection& c = connection();
  std::lock_guard lock(c.mu);
  xcb_connection_t* conn = open(c);
  if (!conn) return std::nullopt;
  xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr);
  if (!r) return std::nullopt;
  xcb_window_t w = r->focus;
  std::free(r);
  if (w == XCB_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT) return std::nullopt;
  return w;
}

Status focus_window(std::optional<uint64_t> window) {
  Connection& c = connection();
  std::lock_guard lock(c.mu);
  xcb_connection_t* conn = open(c);
  if (!conn) return std::string("无法连接 X 服务器");
  auto set = [conn](xcb_window_t target) -> uint8_t {
    xcb_generic_error_t* err = xcb_request_check(
        conn, xcb_set_input_focus_checked(conn, XCB_INPUT_FOCUS_POINTER_ROOT, target, XCB_CURRENT_TIME));
    uint8_t code = err ? err->error_code : 0;
    std::free(err);
    return code;
  };
  const xcb_window_t pointer_root = XCB_INPUT_FOCUS_POINTER_ROOT;
  uint8_t code = set(window ? static_cast<xcb_window_t>(*window) : pointer_root);
  // BadWindow or BadMatch: the window went away or is no longer viewable.
  if (window && (code == 3 || code == 8)) code = set(pointer_root);
  if (code) return "设置键盘焦点失败: X error " + std::to_string(code);
  return kOk;
}

}  // namespace platform
