/*
 * Opens the first-run tour and ends it or the notice, each of which has a flag in the settings
 * saying it is done. However the tour is closed, it goes through `finish_guide`, which stores the
 * flag before the window goes.
 */
#include "guide/guide.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "notify/host.h"
#include "settings/settings_file.h"

namespace guide {
namespace {

constexpr const char* kGuide = "guide";
constexpr const char* kDisclaimer = "disclaimer";

// Saving comes first: if it fails, the error is returned and the window stays, so the user can try
// again. A failure to close is ignored because the flag is already stored.
Status store_then_close(void (*mark)(settings::Settings&), const char* label) {
  if (auto err = settings::update_settings(mark)) return err;
  const notify::Host h = notify::host();
  if (h.window_exists(label)) (void)h.close_window(label);
  return kOk;
}

}  // namespace

Status open() {
  const notify::Host h = notify::host();
  // An existing window is brought forward, so a second call never makes another.
  if (h.window_exists(kGuide)) {
    (void)h.show_window(kGuide);
    (void)h.focus_window(kGuide);
    return kOk;
  }
  if (auto err = h.create_window(kGuide)) return fmt::format("创建引导窗口失败: {}", *err);
  // Closed by the window manager, the tour has ended as by its own close button: it must not
  // come back at every start.
  if (auto err = h.set_close_handler(kGuide, [] { (void)finish_guide(); })) {
    spdlog::warn("[引导] 设置引导窗口关闭处理失败: {}", *err);
  }
  (void)h.focus_window(kGuide);
  return kOk;
}

void open_on_start() {
  if (settings::load_settings().guide_shown) return;
  if (auto err = open()) spdlog::warn("[引导] 打开引导窗口失败: {}", *err);
}

bool guide_needed() { return !settings::load_settings().guide_shown; }

Status finish_guide() {
  return store_then_close([](settings::Settings& s) { s.guide_shown = true; }, kGuide);
}

Status accept_disclaimer() {
  return store_then_close([](settings::Settings& s) { s.disclaimer_accepted = true; }, kDisclaimer);
}

}  // namespace guide
