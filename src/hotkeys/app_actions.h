#pragma once
// What hot keys and the tray can set off in the rest of the program.
//
// Its one job: the operations that start without a page, so without a reply to carry an
// error; pages reach features through commands (bridge/commands.h) and their own window
// through the shell's page operations (shell/page_ops.h).
//
// The shell installs the real operations at start-up; an operation whose part of the program
// is not built answers and logs that it is not available yet, tells the user so in a desktop
// notification naming the missing feature, and never pretends to succeed.
#include <chrono>
#include <functional>
#include <string>

#include "common/result.h"
#include "platform/notifications.h"

namespace hotkeys::actions {

using Instant = std::chrono::steady_clock::time_point;

struct AppActions {
  // Starts a detached task.
  std::function<void(std::function<void()>)> spawn;
  // Captures carry the trigger instant and the source text ("hotkey", "tray-click", ...).
  std::function<Status(Instant, const std::string& source)> trigger_capture;
  std::function<Status(Instant, const std::string& source)> trigger_capture_copy;
  std::function<void()> open_custom_shot;  // logs its own failure
  std::function<void()> open_editor;       // logs its own failure
  std::function<Status()> paste;
  std::function<Status()> toggle_hide_all_pins;
  std::function<Status()> toggle_pin_passthrough;
  std::function<Status(bool on)> toggle_demo;
  std::function<Status()> show_settings_window;
  // Sets the settings window's title when that window exists; nothing otherwise.
  std::function<void(const std::string& title)> set_settings_title;
  // Gives the settings window's frame the UI theme's look when that window exists.
  std::function<void()> refresh_settings_title_bar;
  std::function<void()> restart;   // releases the single-instance guard, then restarts
  std::function<void(int code)> exit;
  // One error record for the program's own ingest.
  std::function<void(const std::string& kind, const std::string& module, const std::string& stage,
                     const std::string& message)>
      report_app_error;
  // Shows a desktop notification; blocks on the notification service, so it runs as a
  // spawned task.
  std::function<void(const platform::Notification&)> notify;
};

// Installs `a`; its empty members keep their "not available yet" defaults.
void install(AppActions a);

// A copy of the installed operations.
AppActions current();

}  // namespace hotkeys::actions
