// Virtual desktops through the window manager's EWMH root properties. Requests go as client
// messages to the root window; the answer is the property as the window manager rewrites
// it, polled until it shows the request or a time limit passes. Each call opens a
// connection of its own, so any thread may call.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "platform/linux/desktop_backends.h"

namespace platform::linux_desktop {
namespace {

using namespace std::chrono_literals;

// Counted from just after the send. With a 20 ms step that allows at most about 150 reads of the
// property.
constexpr auto kAnswerLimit = 3s;
constexpr auto kPollStep = 20ms;

// One X connection and the root window of the default screen. A caller checks ok() first, then
// reads properties through cardinals() or changes one through request(). The connection has one
// owner and is closed on destruction, so copying is disabled.
struct Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  Connection() {
    int screen_index = 0;
    // xcb_connect returns an object even when connecting fails, and that object still has to be
    // disconnected, so the destructor needs no check. After a failure root stays 0 and ok() is
    // false.
    c = xcb_connect(nullptr, &screen_index);
    if (xcb_connection_has_error(c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_index && it.rem; ++i) xcb_screen_next(&it);
    if (it.rem) root = it.data->root;
  }
  ~Connection() { xcb_disconnect(c); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  bool ok() const { return !xcb_connection_has_error(c) && root != 0; }

  // The name is created on the server when it is not there yet, so XCB_ATOM_NONE means that the
  // request itself got no reply.
  xcb_atom_t atom(const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }

  // Reads up to 1024 32-bit items. A missing property, one of another type or a lost reply gives
  // an empty list. The value length counts bytes, hence the division: 8 bytes are 2 items.
  std::vector<uint32_t> cardinals(xcb_atom_t property, xcb_atom_t type) {
    auto cookie = xcb_get_property(c, 0, root, property, type, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(xcb_get_property_reply(c, cookie, nullptr), &std::free);
    std::vector<uint32_t> out;
    if (!r || r->format != 32) return out;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    return out;
  }

  std::optional<uint32_t> cardinal(const char* name) {
    auto v = cardinals(atom(name), XCB_ATOM_CARDINAL);
    if (v.empty()) return std::nullopt;
    return v.front();
  }

  void send(const char* name, uint32_t value) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = root;
    ev.type = atom(name);
    ev.data.data32[0] = value;
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // The window manager is the client that selects substructure redirection on the root window,
    // so this mask is what makes the message reach it.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    // Requests are buffered, so the flush sends the message out before the wait begins.
    xcb_flush(c);
  }

  // Sends the request and waits until the window manager shows it in the property.
  Status request(const char* name, uint32_t value) {
    send(name, value);
    const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
    // An unreadable property compares unequal to the value and is polled again. If the property
    // already holds the value, the first read succeeds without sleeping.
    while (std::chrono::steady_clock::now() < deadline) {
      if (cardinal(name) == value) return kOk;
      std::this_thread::sleep_for(kPollStep);
    }
    return std::string("窗口管理器未在时限内响应 ") + name;
  }
};

constexpr const char* kNoDisplay = "无法连接 X 服务器";

}  // namespace

bool ewmh_supported() {
  Connection x;
  if (!x.ok()) return false;
  // _NET_SUPPORTED is a list of atoms, so it is read with the type ATOM. An empty list makes both
  // checks below fail.
  const auto supported = x.cardinals(x.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
  auto has = [&](xcb_atom_t a) { return a != XCB_ATOM_NONE && std::find(supported.begin(), supported.end(), a) != supported.end(); };
  return has(x.atom("_NET_NUMBER_OF_DESKTOPS")) && has(x.atom("_NET_CURRENT_DESKTOP"));
}

Result<VirtualDesktops> ewmh_read() {
  Connection x;
  if (!x.ok()) return Error{kNoDisplay};
  auto count = x.cardinal("_NET_NUMBER_OF_DESKTOPS");
  auto current = x.cardinal("_NET_CURRENT_DESKTOP");
  if (!count || !current) return Error{"窗口管理器未提供虚拟桌面"};
  return VirtualDesktops{*count, *current};
}

Status ewmh_set_count(uint32_t count) {
  Connection x;
  if (!x.ok()) return kNoDisplay;
  return x.request("_NET_NUMBER_OF_DESKTOPS", count);
}

Status ewmh_switch_to(uint32_t index) {
  Connection x;
  if (!x.ok()) return kNoDisplay;
  return x.request("_NET_CURRENT_DESKTOP", index);
}

}  // namespace platform::linux_desktop
