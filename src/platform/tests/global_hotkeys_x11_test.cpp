// Global hot keys against a real X server: key presses synthesised through XTest reach the
// handler whatever lock key is on, and a combination another client grabbed is refused.
#include "platform/global_hotkeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "typist.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

using testing_desktop::Typist;

struct Event {
  HotKey hotkey;
  KeyState state;
};

class Recorder {
 public:
  HotKeyHandler handler() {
    return [this](const HotKey& hk, KeyState st) {
      std::lock_guard lock(mu_);
      events_.push_back({hk, st});
      cv_.notify_all();
    };
  }
  // Waits until `n` events arrived (or 3 s passed) and answers them all.
  std::vector<Event> wait_for(std::size_t n) {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, 3s, [&] { return events_.size() >= n; });
    return events_;
  }
  std::vector<Event> after_quiet() {
    std::this_thread::sleep_for(300ms);
    std::lock_guard lock(mu_);
    return events_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

std::unique_ptr<GlobalHotkeys> open() {
  auto r = open_global_hotkeys();
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(*r) : nullptr;
}

TEST(GlobalHotkeysX11, PressAndReleaseReachTheHandlerUnderEveryLock) {
  auto keys = open();
  ASSERT_TRUE(keys);
  Recorder rec;
  keys->set_handler(rec.handler());
  const HotKey f1 = make_hotkey(0, Key::F1);
  const HotKey chord = make_hotkey(kControl | kShift, Key::KeyA);
  ASSERT_EQ(keys->register_hotkey(f1), kOk);
  ASSERT_EQ(keys->register_hotkey(chord), kOk);

  Typist typist;
  typist.tap({XK_F1});
  auto events = rec.wait_for(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].hotkey, f1);
  EXPECT_EQ(events[0].state, KeyState::Pressed);
  EXPECT_EQ(events[1].state, KeyState::Released);

  typist.tap({XK_Control_L, XK_Shift_L, XK_a});
  events = rec.wait_for(4);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2].hotkey, chord);

  // Num Lock on, then Caps Lock on as well: still the same hot key.
  typist.tap({XK_Num_Lock});
  typist.tap({XK_F1});
  typist.tap({XK_Caps_Lock});
  typist.tap({XK_F1});
  typist.tap({XK_Caps_Lock});
  typist.tap({XK_Num_Lock});
  events = rec.wait_for(8);
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[4].hotkey, f1);
  EXPECT_EQ(events[6].hotkey, f1);

  // Only the registered modifiers: Ctrl+F1 is not F1, and plain A is not Ctrl+Shift+A.
  typist.tap({XK_Control_L, XK_F1});
  typist.tap({XK_a});
  EXPECT_EQ(rec.after_quiet().size(), 8u);

  ASSERT_EQ(keys->unregister_hotkey(f1), kOk);
  typist.tap({XK_F1});
  EXPECT_EQ(rec.after_quiet().size(), 8u);
  EXPECT_TRUE(keys->unregister_hotkey(f1).has_value());
}

// Letting go of the modifiers before the key is as common as the other order: the release
// still ends the press, so a second press soon after is a press, not a repeat of the first.
TEST(GlobalHotkeysX11, AQuickSecondPressCountsWhenTheModifiersWereReleasedFirst) {
  auto keys = open();
  ASSERT_TRUE(keys);
  Recorder rec;
  keys->set_handler(rec.handler());
  const HotKey chord = make_hotkey(kControl | kShift, Key::KeyA);
  const HotKey other = make_hotkey(kAlt, Key::KeyA);
  ASSERT_EQ(keys->register_hotkey(chord), kOk);
  ASSERT_EQ(keys->register_hotkey(other), kOk);

  Typist typist;
  typist.tap_releasing_in_order({XK_Control_L, XK_Shift_L, XK_a});
  typist.tap_releasing_in_order({XK_Control_L, XK_Shift_L, XK_a});
  typist.tap_releasing_in_order({XK_Alt_L, XK_a});
  const auto events = rec.wait_for(6);
  ASSERT_EQ(events.size(), 6u);
  const std::vector<HotKey> hotkeys = {chord, chord, chord, chord, other, other};
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].hotkey, hotkeys[i]) << i;
    EXPECT_EQ(events[i].state, i % 2 == 0 ? KeyState::Pressed : KeyState::Released) << i;
  }
}

TEST(GlobalHotkeysX11, KeyGrabbedByAnotherClientIsRefused) {
  auto other = open();  // its own connection: another client to the server
  auto keys = open();
  ASSERT_TRUE(other && keys);
  const HotKey f3 = make_hotkey(0, Key::F3);
  ASSERT_EQ(other->register_hotkey(f3), kOk);
  auto err = keys->register_hotkey(f3);
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("BadAccess"), std::string::npos) << *err;

  // Nothing of the refused grab is left behind: once the other client lets go, it works.
  ASSERT_EQ(other->unregister_hotkey(f3), kOk);
  EXPECT_EQ(keys->register_hotkey(f3), kOk);
}

TEST(GlobalHotkeysX11, SameCombinationTwiceInOneProcessIsRefused) {
  auto keys = open();
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->register_hotkey(make_hotkey(kAlt, Key::KeyC)), kOk);
  EXPECT_TRUE(keys->register_hotkey(make_hotkey(kAlt, Key::KeyC)).has_value());
  // Two names of one physical key are one combination.
  ASSERT_EQ(keys->register_hotkey(make_hotkey(0, Key::MediaPlay)), kOk);
  EXPECT_TRUE(keys->register_hotkey(make_hotkey(0, Key::MediaPlayPause)).has_value());
}

// The layout the server uses until the end of the scope; the test server's own afterwards.
class Layout {
 public:
  explicit Layout(const std::string& name) { set(name); }
  ~Layout() { set("us"); }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

 private:
  static void set(const std::string& name) {
    const std::string cmd = "setxkbmap -layout " + name;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
};

// A hot key is the key at its place, as the page records it: under a German layout the key
// "KeyY" names is the one that types z, under a French one "KeyQ" types a and "Digit1" &.
// A layout chosen after the registration does not move it either.
TEST(GlobalHotkeysX11, KeysAreGrabbedByTheirPlaceUnderAnyLayout) {
  struct Case {
    const char* layout;
    Key key;
    xcb_keysym_t typed;  // what that place types under the layout
  };
  const Case cases[] = {
      {"de", Key::KeyY, XK_z},
      {"de", Key::KeyZ, XK_y},
      {"fr", Key::KeyQ, XK_a},
      {"fr", Key::KeyA, XK_q},
      {"fr", Key::Digit1, XK_ampersand},
      {"fr", Key::Semicolon, XK_m},
  };
  for (const bool registered_before : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.layout) + (registered_before ? ", registered before" : ", registered after"));
      std::unique_ptr<GlobalHotkeys> keys;
      const HotKey hk = make_hotkey(kControl | kAlt, c.key);
      if (registered_before) {
        keys = open();
        ASSERT_TRUE(keys);
        ASSERT_EQ(keys->register_hotkey(hk), kOk);
      }
      Layout layout(c.layout);
      if (!registered_before) {
        keys = open();
        ASSERT_TRUE(keys);
        ASSERT_EQ(keys->register_hotkey(hk), kOk);
      }
      Recorder rec;
      keys->set_handler(rec.handler());
      Typist typist;  // reads the layout now in use
      typist.tap({XK_Control_L, XK_Alt_L, c.typed});
      const auto events = rec.wait_for(2);
      ASSERT_EQ(events.size(), 2u);
      EXPECT_EQ(events[0].hotkey, hk);
    }
  }
}

}  // namespace
}  // namespace platform
