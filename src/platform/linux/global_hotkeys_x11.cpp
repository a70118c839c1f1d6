// Global hot keys on X11: a passive key grab on the root window for each hot key, taken
// once for every combination of the lock modifiers (Caps Lock, Num Lock, Scroll Lock), so
// that a hot key works whatever lock is on. Another client's grab of the same combination
// makes the server answer BadAccess, which is the "held by another program" refusal.
//
// A hot key names a physical key, as the settings page records it. The keys whose symbol
// depends on the layout (letters, digits, punctuation) are found by their place on the
// keyboard, XKB's key name, so that the key grabbed is the key the user pressed under any
// layout; the others, whose symbols no layout moves, by their symbol.
//
// XCB instead of Xlib: its checked requests hand each request's error back to the caller,
// whereas Xlib reports errors through one process-wide handler that GDK owns too.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// The XKB header names a member "explicit", a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/global_hotkeys.h"

namespace platform {
namespace {

constexpr uint8_t kBadAccess = 10;
constexpr xcb_timestamp_t kRepeatWindowMs = 1000;

// Keysyms in the order of keys.def.
constexpr std::array<xcb_keysym_t, kKeyCount> kKeysyms = {
    XK_a, XK_b, XK_c, XK_d, XK_e, XK_f, XK_g, XK_h, XK_i, XK_j, XK_k, XK_l, XK_m,
    XK_n, XK_o, XK_p, XK_q, XK_r, XK_s, XK_t, XK_u, XK_v, XK_w, XK_x, XK_y, XK_z,
    XK_0, XK_1, XK_2, XK_3, XK_4, XK_5, XK_6, XK_7, XK_8, XK_9,
    XK_F1, XK_F2, XK_F3, XK_F4, XK_F5, XK_F6, XK_F7, XK_F8, XK_F9, XK_F10, XK_F11, XK_F12,
    XK_F13, XK_F14, XK_F15, XK_F16, XK_F17, XK_F18, XK_F19, XK_F20, XK_F21, XK_F22, XK_F23, XK_F24,
    XK_KP_0, XK_KP_1, XK_KP_2, XK_KP_3, XK_KP_4, XK_KP_5, XK_KP_6, XK_KP_7, XK_KP_8, XK_KP_9,
    XK_KP_Add, XK_KP_Subtract, XK_KP_Multiply, XK_KP_Divide, XK_KP_Decimal, XK_KP_Enter, XK_KP_Equal,
    XK_Num_Lock,
    XK_Up, XK_Down, XK_Left, XK_Right,
    XK_Home, XK_End, XK_Prior, XK_Next, XK_Insert, XK_Delete,
    XK_BackSpace, XK_Tab, XK_Return, XK_space, XK_Escape,
    XK_Caps_Lock, XK_Scroll_Lock, XK_Print, XK_Pause,
    XK_grave, XK_backslash, XK_bracketleft, XK_bracketright, XK_comma, XK_equal, XK_minus,
    XK_period, XK_apostrophe, XK_semicolon, XK_slash,
    XF86XK_AudioRaiseVolume, XF86XK_AudioLowerVolume, XF86XK_AudioMute,
    XF86XK_AudioPlay, XF86XK_AudioPause, XF86XK_AudioPlay, XF86XK_AudioStop, XF86XK_AudioNext, XF86XK_AudioPrev,
};

// XKB's names of the places of the keys a layout gives other symbols.
constexpr std::pair<Key, std::string_view> kPlaces[] = {
    {Key::KeyA, "AC01"}, {Key::KeyB, "AB05"}, {Key::KeyC, "AB03"}, {Key::KeyD, "AC03"}, {Key::KeyE, "AD03"},
    {Key::KeyF, "AC04"}, {Key::KeyG, "AC05"}, {Key::KeyH, "AC06"}, {Key::KeyI, "AD08"}, {Key::KeyJ, "AC07"},
    {Key::KeyK, "AC08"}, {Key::KeyL, "AC09"}, {Key::KeyM, "AB07"}, {Key::KeyN, "AB06"}, {Key::KeyO, "AD09"},
    {Key::KeyP, "AD10"}, {Key::KeyQ, "AD01"}, {Key::KeyR, "AD04"}, {Key::KeyS, "AC02"}, {Key::KeyT, "AD05"},
    {Key::KeyU, "AD07"}, {Key::KeyV, "AB04"}, {Key::KeyW, "AD02"}, {Key::KeyX, "AB02"}, {Key::KeyY, "AD06"},
    {Key::KeyZ, "AB01"},
    {Key::Digit1, "AE01"}, {Key::Digit2, "AE02"}, {Key::Digit3, "AE03"}, {Key::Digit4, "AE04"},
    {Key::Digit5, "AE05"}, {Key::Digit6, "AE06"}, {Key::Digit7, "AE07"}, {Key::Digit8, "AE08"},
    {Key::Digit9, "AE09"}, {Key::Digit0, "AE10"}, {Key::Minus, "AE11"}, {Key::Equal, "AE12"},
    {Key::Backquote, "TLDE"}, {Key::BracketLeft, "AD11"}, {Key::BracketRight, "AD12"}, {Key::Backslash, "BKSL"},
    {Key::Semicolon, "AC10"}, {Key::Quote, "AC11"}, {Key::Comma, "AB08"}, {Key::Period, "AB09"},
    {Key::Slash, "AB10"},
};

std::optional<std::string_view> place_of(Key key) {
  for (const auto& [k, name] : kPlaces) {
    if (k == key) return name;
  }
  return std::nullopt;
}

struct Grab {
  HotKey hotkey;
  xcb_keycode_t keycode = 0;
  uint16_t mask = 0;
};

class X11GlobalHotkeys : public GlobalHotkeys {
 public:
  X11GlobalHotkeys(xcb_connection_t* conn, xcb_window_t root) : conn_(conn), root_(root) {
    symbols_ = xcb_key_symbols_alloc(conn_);
    read_modifier_masks();
    // Without this a held key repeats as release/press pairs; with it only presses repeat,
    // and those are dropped below, so holding a hot key acts once.
    auto xkb = xcb_xkb_use_extension_reply(conn_, xcb_xkb_use_extension(conn_, 1, 0), nullptr);
    xkb_ = xkb && xkb->supported;
    if (xkb_) {
      free(xcb_xkb_per_client_flags_reply(
          conn_,
          xcb_xkb_per_client_flags(conn_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                   XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
          nullptr));
    }
    free(xkb);
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
  }

  ~X11GlobalHotkeys() override {
    stopping_ = true;
    wake();
    if (thread_.joinable()) thread_.join();
    {
      std::lock_guard lock(mu_);
      for (const auto& [id, grab] : grabs_) ungrab(grab);
    }
    xcb_flush(conn_);
    if (wake_fd_ >= 0) close(wake_fd_);
    xcb_key_symbols_free(symbols_);
    xcb_disconnect(conn_);
  }

  void set_handler(HotKeyHandler handler) override {
    std::lock_guard lock(handler_mu_);
    handler_ = std::move(handler);
  }

  Status register_hotkey(const HotKey& hotkey) override {
    std::lock_guard lock(mu_);
    const auto keycode = keycode_for(hotkey.key);
    if (!keycode) return fmt::format("当前键盘布局中没有按键 {}", key_code_name(hotkey.key));
    Grab grab{hotkey, *keycode, mask_for(hotkey.modifiers)};
    // The server lets a client grab a combination it holds already, silently; two hot keys on
    // one physical combination could never be told apart, so the second is refused here.
    for (const auto& [id, held] : grabs_) {
      if (id == hotkey.id || (held.keycode == grab.keycode && held.mask == grab.mask)) return "本程序已注册此快捷键";
    }

    std::vector<std::pair<uint16_t, xcb_void_cookie_t>> sent;
    for (uint16_t locks : lock_variants()) {
      sent.emplace_back(locks, xcb_grab_key_checked(conn_, 1, root_, grab.mask | locks, grab.keycode,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::optional<uint8_t> failure;
    std::vector<uint16_t> taken;
    for (auto& [locks, cookie] : sent) {
      if (xcb_generic_error_t* e = xcb_request_check(conn_, cookie)) {
        if (!failure) failure = e->error_code;
        free(e);
      } else {
        taken.push_back(locks);
      }
    }
    wake();  // the checks may have queued events the listening thread has not seen
    if (failure) {
      for (uint16_t locks : taken) xcb_ungrab_key(conn_, grab.keycode, root_, grab.mask | locks);
      xcb_flush(conn_);
      if (*failure == kBadAccess) return "该组合键已被其他程序占用 (X11 BadAccess)";
      return fmt::format("X11 拒绝抓取该组合键 (错误码 {})", *failure);
    }
    grabs_[hotkey.id] = grab;
    return kOk;
  }

  Status unregister_hotkey(const HotKey& hotkey) override {
    std::lock_guard lock(mu_);
    auto it = grabs_.find(hotkey.id);
    if (it == grabs_.end()) return "此快捷键未注册";
    ungrab(it->second);
    grabs_.erase(it);
    // A round trip: once this returns the server has let go, so another program may take it.
    free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    wake();  // as in register_hotkey: waiting for the reply may have queued events
    return kOk;
  }

 private:
  // The lock modifiers' masks and every combination of them, the empty one first.
  std::vector<uint16_t> lock_variants() const {
    std::set<uint16_t> masks = {0};
    for (uint16_t lock : {uint16_t(XCB_MOD_MASK_LOCK), num_lock_, scroll_lock_}) {
      if (!lock) continue;
      std::set<uint16_t> more = masks;
      for (uint16_t m : masks) more.insert(m | lock);
      masks = std::move(more);
    }
    return {masks.begin(), masks.end()};
  }

  uint16_t mask_for(Modifiers mods) const {
    uint16_t mask = 0;
    if (mods & kShift) mask |= XCB_MOD_MASK_SHIFT;
    if (mods & kControl) mask |= XCB_MOD_MASK_CONTROL;
    if (mods & kAlt) mask |= alt_;
    if (mods & kSuper) mask |= super_;
    return mask;
  }

  std::optional<xcb_keycode_t> keycode_for(Key key) const {
    if (auto place = place_of(key)) {
      if (auto code = keycode_at(*place)) return code;
    }
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, kKeysyms[static_cast<std::size_t>(key)]);
    if (!codes) return std::nullopt;
    std::optional<xcb_keycode_t> first;
    if (codes[0] != XCB_NO_SYMBOL) first = codes[0];
    free(codes);
    return first;
  }

  // The key at the place XKB names so; nothing without XKB or such a key. Asked afresh at
  // each registration, as another keyboard may have come since.
  std::optional<xcb_keycode_t> keycode_at(std::string_view place) const {
    if (!xkb_) return std::nullopt;
    auto* reply = xcb_xkb_get_names_reply(
        conn_, xcb_xkb_get_names(conn_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_KEY_NAMES), nullptr);
    if (!reply) return std::nullopt;
    std::optional<xcb_keycode_t> found;
    xcb_xkb_get_names_value_list_t names{};
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(reply), reply->nTypes, reply->indicators,
                                        reply->virtualMods, reply->groupNames, reply->nKeys, reply->nKeyAliases,
                                        reply->nRadioGroups, reply->which, &names);
    if (reply->which & XCB_XKB_NAME_DETAIL_KEY_NAMES) {
      for (int i = 0; i < reply->nKeys && !found; ++i) {
        if (std::string_view(names.keyNames[i].name, 4) == place) found = xcb_keycode_t(reply->firstKey + i);
      }
    }
    free(reply);
    return found;
  }

  void ungrab(const Grab& grab) {
    for (uint16_t locks : lock_variants()) xcb_ungrab_key(conn_, grab.keycode, root_, grab.mask | locks);
  }

  // Which ModN bit carries Num Lock, Scroll Lock, Alt and Super on this server.
  void read_modifier_masks() {
    auto reply = xcb_get_modifier_mapping_reply(conn_, xcb_get_modifier_mapping(conn_), nullptr);
    if (!reply) return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int per = reply->keycodes_per_modifier;
    auto mask_of = [&](xcb_keysym_t sym) -> uint16_t {
      xcb_keycode_t* wanted = xcb_key_symbols_get_keycode(symbols_, sym);
      if (!wanted) return 0;
      uint16_t found = 0;
      for (int mod = 0; mod < 8 && !found; ++mod) {
        for (int i = 0; i < per && !found; ++i) {
          for (xcb_keycode_t* w = wanted; *w != XCB_NO_SYMBOL; ++w) {
            if (codes[mod * per + i] == *w) found = static_cast<uint16_t>(1u << mod);
          }
        }
      }
      free(wanted);
      return found;
    };
    num_lock_ = mask_of(XK_Num_Lock);
    scroll_lock_ = mask_of(XK_Scroll_Lock);
    if (uint16_t m = mask_of(XK_Alt_L)) alt_ = m;
    if (uint16_t m = mask_of(XK_Super_L)) super_ = m;
    free(reply);
  }

  void wake() {
    if (wake_fd_ < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_fd_, &one, sizeof one);
  }

  void run() {
    const int xfd = xcb_get_file_descriptor(conn_);
    while (!stopping_ && !xcb_connection_has_error(conn_)) {
      while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_)) {
        handle(ev);
        free(ev);
      }
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
      // The time limit only bounds how long a lost wake-up could delay a queued event.
      if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
      if (fds[1].revents & POLLIN) {
        uint64_t drained;
        [[maybe_unused]] auto n = read(wake_fd_, &drained, sizeof drained);
      }
    }
  }

  void handle(xcb_generic_event_t* ev) {
    const uint8_t type = ev->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
      std::lock_guard lock(mu_);
      xcb_refresh_keyboard_mapping(symbols_, reinterpret_cast<xcb_mapping_notify_event_t*>(ev));
      return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
    const uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | alt_ | super_;
    const uint16_t mask = key->state & relevant;

    if (type == XCB_KEY_RELEASE) {
      // The release belongs to the hot key its press matched, whatever modifiers are still
      // down: the user may let go of them first.
      auto it = last_press_.find(key->detail);
      if (it == last_press_.end()) return;
      const HotKey released = it->second.hotkey;
      last_press_.erase(it);
      report(released, KeyState::Released);
      return;
    }
    std::optional<HotKey> hit;
    {
      std::lock_guard lock(mu_);
      for (const auto& [id, grab] : grabs_) {
        if (grab.keycode == key->detail && grab.mask == mask) hit = grab.hotkey;
      }
    }
    if (!hit) return;
    // A held key repeats its press (every few dozen ms); only the first one counts. The time
    // bound keeps a release that never arrived from silencing the key for good.
    auto [it, fresh] = last_press_.try_emplace(key->detail, Press{key->time, *hit});
    const bool repeat = !fresh && it->second.hotkey == *hit && key->time - it->second.time < kRepeatWindowMs;
    it->second = Press{key->time, *hit};
    if (repeat) return;
    report(*hit, KeyState::Pressed);
  }

  void report(const HotKey& hotkey, KeyState state) {
    HotKeyHandler handler;
    {
      std::lock_guard lock(handler_mu_);
      handler = handler_;
    }
    if (handler) handler(hotkey, state);
  }

  xcb_connection_t* conn_;
  xcb_window_t root_;
  xcb_key_symbols_t* symbols_ = nullptr;
  bool xkb_ = false;
  uint16_t num_lock_ = 0, scroll_lock_ = 0;
  uint16_t alt_ = XCB_MOD_MASK_1, super_ = XCB_MOD_MASK_4;

  std::mutex mu_;  // grabs_ and symbols_
  std::map<uint32_t, Grab> grabs_;
  std::mutex handler_mu_;
  HotKeyHandler handler_;
  struct Press {
    xcb_timestamp_t time;
    HotKey hotkey;
  };
  std::map<xcb_keycode_t, Press> last_press_;  // the keys down now; listening thread only

  int wake_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

Result<std::unique_ptr<GlobalHotkeys>> open_global_hotkeys() {
  int screen_no = 0;
  xcb_connection_t* conn = xcb_connect(nullptr, &screen_no);
  if (!conn || xcb_connection_has_error(conn)) {
    if (conn) xcb_disconnect(conn);
    return Error{"无法连接 X 显示服务器，全局快捷键不可用"};
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screen_no && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(conn);
    return Error{"X 显示服务器没有可用的屏幕，全局快捷键不可用"};
  }
  return std::unique_ptr<GlobalHotkeys>(std::make_unique<X11GlobalHotkeys>(conn, it.data->root));
}

}  // namespace platform
