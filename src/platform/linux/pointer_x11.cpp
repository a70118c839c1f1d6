// The pointer moved by the X server itself (XWarpPointer relative to the root window), over
// one connection of our own kept for the process.
#include <X11/Xlib.h>
#undef Status  // Xlib's name for int; ours is the error text

#include <algorithm>
#include <mutex>

#include "platform/pointer.h"

namespace platform {
namespace {

struct Connection {
  std::mutex mu;
  Display* display = nullptr;
  bool tried = false;
};

Connection& connection() {
  static Connection c;
  return c;
}

}  // namespace

Status warp_pointer(int32_t x, int32_t y) {
  Connection& c = connection();
  std::lock_guard lock(c.mu);
  if (!c.tried) {
    c.tried = true;
    c.display = XOpenDisplay(nullptr);
  }
  if (!c.display) return std::string("无法连接 X 服务器");
  // The protocol carries 16-bit coordinates: a farther point must not wrap around.
  auto to16 = [](int32_t v) { return static_cast<int>(std::clamp<int32_t>(v, -32768, 32767)); };
  XWarpPointer(c.display, None, DefaultRootWindow(c.display), 0, 0, 0, 0, to16(x), to16(y));
  // A round trip, so that the move has happened when the caller goes on.
  XSync(c.display, False);
  return kOk;
}

}  // namespace platform
