#pragma once
// System-wide hot keys: a key with modifiers that reaches this program whichever window has
// the focus. One handler receives every press and release of every registered hot key.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"

namespace platform {

enum class Key : uint16_t {
#define KEY(name, code) name,
#include "platform/keys.def"
#undef KEY
};

inline constexpr std::size_t kKeyCount = 0
#define KEY(name, code) +1
#include "platform/keys.def"
#undef KEY
    ;

// The key's standard keyboard-event code name ("KeyA", "F5", "NumpadAdd").
const char* key_code_name(Key key);

// A set of modifiers, as bits.
using Modifiers = uint8_t;
inline constexpr Modifiers kAlt = 1;
inline constexpr Modifiers kControl = 2;
inline constexpr Modifiers kShift = 4;
inline constexpr Modifiers kSuper = 8;  // the logo key

struct HotKey {
  Modifiers modifiers = 0;
  Key key = Key::KeyA;
  uint32_t id = 0;  // derived from the two above: equal hot keys have equal ids
  bool operator==(const HotKey&) const = default;
};

HotKey make_hotkey(Modifiers modifiers, Key key);

// "HotKey { mods: Control | Shift, key: KeyA, id: 393216 }": modifiers, key and id, for logs.
std::string diagnostic_text(const HotKey& hotkey);

enum class KeyState { Pressed, Released };

// Runs on the facility's own thread; it must hand real work elsewhere and return.
using HotKeyHandler = std::function<void(const HotKey&, KeyState)>;

class GlobalHotkeys {
 public:
  virtual ~GlobalHotkeys() = default;

  // The one handler; replaces the previous one.
  virtual void set_handler(HotKeyHandler handler) = 0;

  // Any thread. Refused with a reason when the system cannot give the hot key to this
  // program: another program holds it, the keyboard has no such key, or this program has
  // registered it already.
  virtual Status register_hotkey(const HotKey& hotkey) = 0;
  // Any thread. Refused when the hot key is not registered or the system refuses.
  virtual Status unregister_hotkey(const HotKey& hotkey) = 0;
};

// The display's facility, on a connection and thread of its own; an error text when there
// is no display to talk to.
Result<std::unique_ptr<GlobalHotkeys>> open_global_hotkeys();

}  // namespace platform
