#include "hotkeys/service.h"

#include <spdlog/spdlog.h>

#include "hotkeys/context.h"
#include "hotkeys/handler.h"

namespace hotkeys {

Status start_global_hotkeys(PostToMain post) {
  auto opened = platform::open_global_hotkeys();
  if (!opened) {
    spdlog::warn("[快捷键] {}", opened.error());
    install_missing_facility(opened.error());
    return opened.error();
  }
  std::shared_ptr<platform::GlobalHotkeys> facility = std::move(*opened);
  // The facility calls from its own thread; the handler belongs on the main thread.
  facility->set_handler([post = std::move(post)](const platform::HotKey& hotkey, platform::KeyState state) {
    post([hotkey, state] { on_global_hotkey(process_hotkeys(), hotkey, state); });
  });
  install_hotkey_facility(std::move(facility));
  return kOk;
}

}  // namespace hotkeys
