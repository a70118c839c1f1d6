/*
 * Creates the settings window hidden, shows it on request and only hides it on close, so that one
 * window is used again and again. Creation restores the place and size that the close handler
 * saved. Both the warm-up thread and show_settings_window reach create_settings_window through the
 * main thread, and whichever comes second finds the window there.
 */
#include "shell/settings_window.h"

#include <chrono>

#include <spdlog/spdlog.h>

#include "i18n/language.h"
#include "platform/system_theme.h"
#include "settings/settings_file.h"
#include "shell/background_threads.h"
#include "shell/idle_gate.h"
#include "shell/settings_window_placement.h"
#include "tasks/tasks.h"
#include "shell/windows.h"
#include "i18n/tray_texts.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLabel = "settings";
constexpr auto kWindowLimit = 5s;
constexpr int kMinWidth = 740;
constexpr int kMinHeight = 520;

bool dark_title_bar() {
  const std::string theme = settings::load_settings().ui_theme;
  if (theme == "dark") return true;
  if (theme == "light") return false;
  // Any other theme setting follows the system, where every answer but 1 counts as dark.
  return platform::read_system_light_theme().system_light != 1;
}

void apply_title_bar_theme() { (void)set_window_dark_frame(kLabel, dark_title_bar()); }

// The user's close: keep the place and size for next time, then only hide.
void on_close_request() {
  auto pos = window_outer_position(kLabel);
  auto size = window_inner_size(kLabel);
  // Both must be known, or the geometry stored earlier stays. A failed save is only logged, and
  // the window hides all the same.
  if (pos && size) {
    const settings::WindowGeometry g{pos->x, pos->y, static_cast<uint32_t>(size->width),
                                     static_cast<uint32_t>(size->height)};
    if (auto err = settings::update_settings([g](settings::Settings& s) { s.settings_window_geometry = g; })) {
      spdlog::warn("[设置窗口] 保存几何信息失败: {}", *err);
    }
  }
  (void)hide_window(kLabel);
}

// A window that exists but whose middle has left every monitor is centred again.
void recentre_if_lost() {
  auto pos = window_outer_position(kLabel);
  auto size = window_inner_size(kLabel);
  if (!pos || !size) return;
  const auto all = monitor_rects();
  if (all.empty()) return;
  // Judged by the middle, so a window partly off the screen stays put. On a single monitor 1920
  // wide, a window 800 wide at x 1900 has its middle at 2300 and is centred; at x -300 the middle
  // is 100 and it stays.
  if (!point_on_monitors(pos->x + size->width / 2, pos->y + size->height / 2, all)) {
    spdlog::info("[设置窗口] 当前位置不在任何显示器内，重置居中");
    (void)center_window(kLabel);
  }
}

std::string localised_title() {
  return std::string(i18n::texts_for_language(i18n::effective_language()).settings_title);
}

}  // namespace

// Call on the main thread. It leaves a new window hidden; showing is up to show_settings_window.
Status create_settings_window() {
  if (window_exists(kLabel)) {
    recentre_if_lost();
    return kOk;
  }
  WindowOptions o = window_kind(kLabel)->options;
  // Hidden while it is moved and resized below, so the user does not see it jump.
  o.visible = false;
  if (auto err = open_window(kLabel, o)) return "创建设置窗口失败: " + *err;

  const auto stored = settings::load_settings().settings_window_geometry;
  if (stored) {
    const auto all = monitor_rects();
    const auto factor = window_scale_factor(kLabel);
    // The minimum size is scaled to match the physical pixels set below: at scale 2, 740×520
    // becomes 1480×1040. An unreadable factor counts as 1.
    const int scale = factor ? *factor : 1;
    if (!all.empty()) {
      if (auto g = settings_window_restore(stored, all, kMinWidth * scale, kMinHeight * scale)) {
        (void)set_window_physical_position(kLabel, g->x, g->y);
        (void)set_window_physical_size(kLabel, static_cast<int>(g->w), static_cast<int>(g->h));
        spdlog::debug("[设置窗口] 恢复历史位置({},{}) {}×{}", g->x, g->y, g->w, g->h);
      } else {
        spdlog::info("[设置窗口] 历史位置不在任何显示器内，保持默认居中");
      }
    }
  }
  apply_title_bar_theme();
  (void)set_window_close_handler(kLabel, on_close_request);
  return kOk;
}

Status show_settings_window() {
  return tasks::run_on_main("打开设置窗口", kWindowLimit, [] {
    // Only a failed creation is reported; the steps after it are tried regardless. The title is
    // set on each showing, so it follows a language changed since the window was made.
    if (auto err = create_settings_window()) return Status(*err);
    (void)set_window_title(kLabel, localised_title());
    (void)show_window(kLabel);
    (void)unminimize_window(kLabel);
    (void)focus_window(kLabel);
    return Status(kOk);
  });
}

void refresh_settings_title_bar() {
  (void)tasks::run_on_main("设置窗口标题栏", kWindowLimit, [] {
    // Without a window there is nothing to do, as creation applies the theme itself.
    if (window_exists(kLabel)) apply_title_bar_theme();
    return Status(kOk);
  });
}

void start_settings_window_warmup() {
  start_background_thread("settings-warmup", [] {
    // When the gate answers false the warm-up is given up, and the window is created at its first
    // showing instead.
    if (!wait_for_idle_gate("设置窗口预热", 4s, 45s)) return;
    if (auto err = tasks::run_on_main("创建设置窗口", kWindowLimit, [] { return create_settings_window(); })) {
      spdlog::warn("预热设置窗口失败: {}", *err);
    }
  });
}

}  // namespace shell
