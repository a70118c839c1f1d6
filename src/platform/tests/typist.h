#pragma once
// Types keys on the X server from a client of its own, through XTest.
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_desktop {

class Typist {
 public:
  Typist() : conn_(xcb_connect(nullptr, nullptr)), syms_(xcb_key_symbols_alloc(conn_)) {}
  ~Typist() {
    xcb_key_symbols_free(syms_);
    xcb_disconnect(conn_);
  }
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;

  // Presses the keys in order and releases them in reverse; returns once the server has them.
  void tap(const std::vector<xcb_keysym_t>& chord) {
    for (auto s : chord) send(XCB_KEY_PRESS, s);
    for (auto it = chord.rbegin(); it != chord.rend(); ++it) send(XCB_KEY_RELEASE, *it);
    sync();
  }

  // The same, but releases the keys in the order they were pressed: the modifiers first.
  void tap_releasing_in_order(const std::vector<xcb_keysym_t>& chord) {
    for (auto s : chord) send(XCB_KEY_PRESS, s);
    for (auto s : chord) send(XCB_KEY_RELEASE, s);
    sync();
  }

 private:
  void send(uint8_t type, xcb_keysym_t sym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms_, sym);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
      std::free(codes);
      throw std::runtime_error("no keycode for keysym " + std::to_string(sym));
    }
    xcb_test_fake_input(conn_, type, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(codes);
  }

  void sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

  xcb_connection_t* conn_;
  xcb_key_symbols_t* syms_;
};

}  // namespace testing_desktop
