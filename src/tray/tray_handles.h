#pragma once
// `TrayHandles`: what the tray keeps after start-up so that its texts, check mark, tooltip
// and picture can change later. Every field has a lock of its own; copy a value out and
// release the lock before waiting on the main thread.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/tray_icon.h"

namespace tray {

template <class T>
class Locked {
 public:
  T get() const {
    std::lock_guard lock(mu_);
    return value_;
  }
  void set(T v) {
    std::lock_guard lock(mu_);
    value_ = std::move(v);
  }

 private:
  mutable std::mutex mu_;
  T value_{};
};

// One menu entry of the icon.
struct MenuItemRef {
  std::shared_ptr<platform::TrayIcon> icon;
  std::string id;
};

struct TrayHandles {
  Locked<std::string> tooltip_base;  // the tooltip's first line
  Locked<std::optional<MenuItemRef>> demo_item;
  Locked<std::optional<MenuItemRef>> shot_item;
  Locked<std::optional<MenuItemRef>> capture_copy_item;
  Locked<std::optional<MenuItemRef>> custom_shot_item;
  Locked<std::optional<MenuItemRef>> paste_item;
  Locked<std::optional<MenuItemRef>> hide_all_item;
  Locked<std::optional<MenuItemRef>> settings_item;
  Locked<std::optional<MenuItemRef>> restart_item;
  Locked<std::optional<MenuItemRef>> quit_item;
  Locked<std::shared_ptr<platform::TrayIcon>> tray_icon;
  Locked<bool> capture_registered_at_start;
};

// Registers the empty record once (the shell does so while it is built); later calls keep
// the first. It lives until the process ends, and so does the icon it holds.
TrayHandles& register_tray_handles();

// Nothing before registration.
TrayHandles* tray_handles();

}  // namespace tray
