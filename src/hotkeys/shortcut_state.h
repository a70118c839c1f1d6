#pragma once
// `ShortcutState`: per slot, the hot key this process holds registered for that action.
// Each slot has a mutex of its own; nothing ever holds two of them.
#include <array>
#include <mutex>
#include <optional>
#include <utility>

#include "hotkeys/slots.h"
#include "platform/global_hotkeys.h"

namespace hotkeys {

class ShortcutSlot {
 public:
  std::optional<platform::HotKey> get() const {
    std::lock_guard lock(mu_);
    return key_;
  }
  void store(const platform::HotKey& key) {
    std::lock_guard lock(mu_);
    key_ = key;
  }
  std::optional<platform::HotKey> take() {
    std::lock_guard lock(mu_);
    return std::exchange(key_, std::nullopt);
  }
  bool holds(const platform::HotKey& key) const {
    std::lock_guard lock(mu_);
    return key_ && *key_ == key;
  }
  // For a change that must check, register and store as one step.
  std::unique_lock<std::mutex> lock() const { return std::unique_lock(mu_); }
  std::optional<platform::HotKey>& locked_value(const std::unique_lock<std::mutex>&) { return key_; }

 private:
  mutable std::mutex mu_;
  std::optional<platform::HotKey> key_;
};

struct ShortcutState {
  std::array<ShortcutSlot, kSlotCount> slots;
  ShortcutSlot& operator[](Slot s) { return slots[static_cast<std::size_t>(s)]; }
  const ShortcutSlot& operator[](Slot s) const { return slots[static_cast<std::size_t>(s)]; }
};

}  // namespace hotkeys
