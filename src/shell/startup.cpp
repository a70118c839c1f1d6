// The start-up hook's steps in their order. Steps of parts this build does not have yet
// are named where they belong; each joins at its place when its part lands.
#include "shell/startup.h"

#include <gtk/gtk.h>

#include <spdlog/spdlog.h>

#include "appearance/desktop_theme.h"
#include "logging/bootstrap.h"
#include "platform/folders.h"
#include "settings/autostart.h"
#include "settings/settings_file.h"
#include "recording/probes.h"
#include "shell/background_threads.h"
#include "shell/idle_gate.h"
#include "shell/capture_engine.h"
#include "shell/notices.h"
#include "platform/accessibility.h"
#include "ui_automation/worker.h"
#include "shell/custom_shot_host.h"
#include "shell/settings_window.h"
#include "shell/shell.h"
#include "shell/startup_steps.h"
#include "shell/telemetry_threads.h"
#include "tasks/tasks.h"
#include "updater/auto_check.h"
#include "updater/idle_upgrade.h"
#include "updater/ready_notice.h"
#include "updater/self_installer.h"
#include "platform/user_idle.h"
#include "recording/recorder.h"
#include "updater/update_commands.h"
#include "shell/tray_hotkeys.h"
#include "shell/windows.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

// Menus and dialogs of the program follow the chosen UI theme; with "system" (or anything
// else) GTK keeps following the desktop's own theme.
void apply_menu_theme() {
  const std::string theme = settings::load_settings().ui_theme;
  GtkSettings* gtk = gtk_settings_get_default();
  if (!gtk) {
    spdlog::warn("[主题] 无法取得 GTK 设置 (不影响功能)");
    return;
  }
  if (theme == "dark" || theme == "light") {
    g_object_set(gtk, "gtk-application-prefer-dark-theme", theme == "dark", nullptr);
    spdlog::debug("[主题] 原生菜单主题 = {}", theme);
  } else {
    spdlog::debug("[主题] 原生菜单主题跟随系统");
  }
}

// The web view never reports a dark desktop to the pages, so "system" pages are told here.
void follow_desktop_theme() {
  if (auto err = appearance::follow_desktop_theme()) {
    spdlog::warn("[主题] 无法监听系统配色，页面只在打开时跟随系统: {}", *err);
  }
}

void show_update_success(const std::string& version) {
  spdlog::info("[更新] 检测到升级完成标记 v{}", version);
  updater::show_update_success(version);
}

// The update timer on every start; the start-up check only when the user wants it.
void start_update_threads() {
  updater::set_exit_request([] { request_exit(); });
  updater::install_idle_probes({[] { return capture_session_open() || recording::is_recording(); }, platform::user_idle_ms});
  start_background_thread("update-idle", [] { updater::idle_auto_upgrade(); });
  start_background_thread("update-timer", [] { updater::check_timer(); });
  if (settings::load_settings().update_check_on_startup) {
    start_background_thread("update-startup", [] { updater::startup_check(); });
  }
}

}  // namespace

void setup() {
  logging::bootstrap_log("setup() 开始");
  // Before anything could count or report: the user's usage-statistics choice.
  load_telemetry_consent();
  // Before the first window: the engine registers its scheme and the web-process extension.
  start_capture_engine();
  start_custom_shot();
  apply_menu_theme();
  follow_desktop_theme();
  ui_automation::start_worker([] { return platform::open_accessibility_tree(ui_automation::kCallLimit); });
  install_notices();
  consume_reinstall_marker(platform::executable_path().parent_path());
  start_update_threads();
  run_feedback_version_step();
  run_active_day_step();
  // Auto-start alignment: with the auto-start entry.
  settings::align_autostart_with_setting();
  const hotkeys::StartupHotkeys hotkeys = startup_hotkeys();
  // Warm-ups: the overlay window task (with the capture engine), then the settings window,
  // then the recording encoder (with recording).
  warm_up_overlay();
  start_settings_window_warmup();
  start_background_thread("record-warmup", [] {
    using namespace std::chrono_literals;
    if (!wait_for_idle_gate("录屏编码器预热", 12s, 75s)) return;
    recording::prewarm();
  });
  if (auto err = startup_tray(hotkeys)) {
    // A program without its tray cannot be reached or quit: the start fails.
    spdlog::error("[托盘] 创建托盘失败，程序退出: {}", *err);
    request_exit();
  }
  // The tray hint, welcome card and tour; the feedback invitation.
  install_feedback_channel();
  start_notice_threads();
  // Start-up analytics, usage counters, session record.
  start_telemetry_threads();
  signal_post_update_ready();
  if (auto version = updater::take_post_update_marker()) show_update_success(*version);
  logging::bootstrap_log("setup() 完成");
}

}  // namespace shell
