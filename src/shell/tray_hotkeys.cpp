/*
 * Ties hot keys and the tray to the rest of the program by filling one table of actions and
 * handing it to the hot-key module. install_hotkeys_and_tray comes first and also starts the
 * global hot-key facility; startup_hotkeys then registers the stored keys, and its result is what
 * startup_tray needs to build the tray. Window work is sent to the main thread, with a time limit
 * where a result is returned. A restart gives up the instance guard and the keys before it spawns
 * the successor with this process's own arguments.
 */
#include "shell/tray_hotkeys.h"

#include <glib.h>

#include <fstream>
#include <iterator>

#include <spdlog/spdlog.h>

#include "common/not_available.h"
#include "capture/capture_service.h"
#include "capture/commands.h"
#include "desktop/presentation.h"
#include "editor/window.h"
#include "hotkeys/app_actions.h"
#include "hotkeys/registration.h"
#include "hotkeys/service.h"
#include "i18n/language.h"
#include "instance/instance.h"
#include "pins/service.h"
#include "platform/folders.h"
#include "platform/graphics_environment.h"
#include "settings/settings_file.h"
#include "shell/background_threads.h"
#include "shell/settings_window.h"
#include "shell/custom_shot_host.h"
#include "shell/shell.h"
#include "tasks/tasks.h"
#include "shell/windows.h"
#include "i18n/tray_texts.h"
#include "tray/tray.h"
#include "telemetry_vps/reports.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

// Shared by the settings title change and the tray updates, the two places here that hand work to
// the main thread through run_on_main.
constexpr auto kWindowLimit = 5s;

// Without a capture engine the caller gets the "not available" text as an error instead of a crash
// on the null pointer. The start instant t0 is passed on unchanged.
Status capture_with(bool copy_only, hotkeys::actions::Instant t0, const std::string& source) {
  capture::CaptureService* engine = capture::engine();
  if (!engine) return not_available::text(not_available::Feature::Capture);
  return copy_only ? engine->trigger_capture_copy(source, t0) : engine->trigger_capture(source, t0);
}

// This start's own arguments, to start the program again with them.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  // Arguments end in a NUL byte, so "a\0-b\0" (5 bytes) gives "a" from 0 to 1 and "-b" from 2 to
  // 4, then start is 5 and the loop stops without an extra empty argument. Empty arguments in the
  // middle are kept.
  for (std::size_t start = 0; start < all.size();) {
    const auto end = all.find('\0', start);
    args.push_back(all.substr(start, end - start));
    // The last piece had no NUL; end + 1 would wrap to 0 and read everything again.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

void release_for_restart() {
  instance::release();
  spdlog::info("[单实例] 已主动释放单实例占位（互斥体 + 消息窗），准备自重启");
}

// The new process takes over the single-instance guard and the hot keys, so both are let
// go before it starts; then this process ends.
void restart_program() {
  release_for_restart();
  const hotkeys::HotkeyContext ctx = hotkeys::process_hotkeys();
  for (const auto& slot : hotkeys::kSlots) hotkeys::unregister_for_reset(ctx, slot.slot, slot.label);

  std::vector<std::string> args = own_arguments();
  // Slot 0 must exist before it is overwritten, also when /proc gave nothing.
  if (args.empty()) args.emplace_back();
  // g_spawn_async does not search PATH with these flags, so the program is named by its path
  // rather than by whatever it was started as.
  args[0] = platform::executable_path().string();
  std::vector<char*> argv;
  // These pointers borrow the strings in args, which must stay unchanged until the spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GError* err = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), platform::child_environment().data(), G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &err)) {
    spdlog::error("[托盘] 重启失败，无法启动新进程: {}", err ? err->message : "");
    if (err) g_error_free(err);
  }
  request_exit();
}

}  // namespace

void install_hotkeys_and_tray() {
  hotkeys::actions::AppActions a;
  a.spawn = [](std::function<void()> task) { tasks::spawn(std::move(task)); };
  a.trigger_capture = [](hotkeys::actions::Instant t0, const std::string& source) { return capture_with(false, t0, source); };
  a.trigger_capture_copy = [](hotkeys::actions::Instant t0, const std::string& source) {
    return capture_with(true, t0, source);
  };
  a.show_settings_window = show_settings_window;
  a.refresh_settings_title_bar = refresh_settings_title_bar;
  a.set_settings_title = [](const std::string& title) {
    (void)tasks::run_on_main("设置窗口标题", kWindowLimit, [title] {
      // A settings window that is not open counts as success, since there is no title to change.
      // The check runs inside the task because window_exists answers false off the main thread.
      return window_exists("settings") ? set_window_title("settings", title) : kOk;
    });
  };
  a.restart = restart_program;
  a.exit = [](int) { request_exit(); };
  a.paste = pins::paste;
  a.toggle_hide_all_pins = pins::toggle_hide_all_pins;
  a.toggle_pin_passthrough = pins::toggle_pin_passthrough;
  a.toggle_demo = desktop::toggle_demo;
  a.open_editor = editor::open_from_tray;
  a.open_custom_shot = open_custom_shot_in_background;
  a.report_app_error = [](const std::string& kind, const std::string& module, const std::string& stage,
                          const std::string& message) { telemetry_vps::report_app_error(true, kind, module, stage, message); };
  // The table is moved away here, so every action has to be set above this line.
  hotkeys::actions::install(std::move(a));
  desktop::add_demo_listener(tray::on_demo_changed);

  tray::set_main_runner([](std::function<Status()> task) { return tasks::run_on_main("托盘更新", kWindowLimit, task); });
  (void)hotkeys::start_global_hotkeys([](std::function<void()> task) { tasks::post_to_main(std::move(task)); });
}

hotkeys::StartupHotkeys startup_hotkeys() {
  return hotkeys::startup_hotkeys_step(settings::load_settings(), [](std::function<void()> show) {
    // The notification waits on its own thread, so start-up is not held up by the delay.
    start_delayed_thread("hotkey-fail-toast", 2s, std::move(show));
  });
}

Status startup_tray(const hotkeys::StartupHotkeys& registered) { return tray::build_tray(registered); }

}  // namespace shell
