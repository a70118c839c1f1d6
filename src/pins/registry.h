#pragma once
// Everything the native side keeps about pins, for the life of the process. Each map has a
// lock of its own and every step takes one lock at a time, so no lock order exists.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "pins/records.h"

namespace pins {

template <class T>
struct Guarded {
  std::mutex mu;
  T value;
};

// Runs `f` on the guarded value under its lock and answers what `f` answers.
template <class T, class F>
auto locked(Guarded<T>& g, F&& f) {
  std::lock_guard lock(g.mu);
  return f(g.value);
}

struct PinRegistry {
  std::atomic<uint64_t> next_label{0};
  Guarded<std::unordered_map<std::string, std::string>> buffers;   // label → PNG bytes
  Guarded<std::unordered_map<std::string, PastePayload>> payloads;  // paste and reopened pins
  Guarded<std::unordered_map<std::string, std::string>> live_sigs;  // label → content signature
  Guarded<std::optional<std::string>> last_paste_sig;
  Guarded<std::deque<ClosedPin>> closed;  // oldest first
  std::atomic<bool> hidden{false};        // the last hide-all toggle hid the pins
  Guarded<std::unordered_set<std::string>> passthrough;
  std::atomic<bool> color_card_expanded{false};
  // Windows whose destruction drops their records (registered pin windows).
  Guarded<std::unordered_set<std::string>> registered;
  // Pins standing where they belong. A pasted pin opens hidden until its page has placed it;
  // showing it before that would flash it wherever the window manager puts new windows.
  Guarded<std::unordered_set<std::string>> placed;
};

// The program's one registry.
PinRegistry& registry();

// "pin-" and the next number; never the same twice in a process.
std::string new_pin_label(PinRegistry& reg);

bool is_pin_label(const std::string& label);

// A new pin window exists: later hide-all toggles start from "shown", and its destruction
// will drop its records.
void register_pin_window(PinRegistry& reg, const std::string& label);

// The pin's window stands at its place and may be shown.
void mark_placed(PinRegistry& reg, const std::string& label);
bool is_placed(PinRegistry& reg, const std::string& label);

// A window has gone: a registered pin's picture, payload, click-through mark and signature
// are dropped. The closed-pin records and the last paste signature stay.
void forget_destroyed_window(PinRegistry& reg, const std::string& label);

}  // namespace pins
