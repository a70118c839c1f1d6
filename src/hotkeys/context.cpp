#include "hotkeys/context.h"

#include <mutex>
#include <vector>

namespace hotkeys {
namespace {

// Stands in while the display offers no hot keys, so that every caller gets a reason.
class MissingFacility : public platform::GlobalHotkeys {
 public:
  explicit MissingFacility(std::string why) : why_(std::move(why)) {}
  void set_handler(platform::HotKeyHandler) override {}
  Status register_hotkey(const platform::HotKey&) override { return why_; }
  Status unregister_hotkey(const platform::HotKey&) override { return why_; }

 private:
  std::string why_;
};

std::mutex& mu() {
  static std::mutex m;
  return m;
}

// Every facility ever installed, the current one last. Replaced ones stay alive because a
// caller may still hold a context that refers to them.
std::vector<std::shared_ptr<platform::GlobalHotkeys>>& installed() {
  static std::vector<std::shared_ptr<platform::GlobalHotkeys>> all = {
      std::make_shared<MissingFacility>("全局快捷键服务尚未启动")};
  return all;
}

}  // namespace

void install_hotkey_facility(std::shared_ptr<platform::GlobalHotkeys> f) {
  std::lock_guard lock(mu());
  installed().push_back(std::move(f));
}

void install_missing_facility(std::string why) {
  install_hotkey_facility(std::make_shared<MissingFacility>(std::move(why)));
}

HotkeyContext process_hotkeys() {
  static ShortcutState state;
  std::lock_guard lock(mu());
  return HotkeyContext{*installed().back(), state};
}

}  // namespace hotkeys
