#pragma once
// The tray at run time: built once by the start-up hook, refreshed when the language, a hot
// key or the presentation state changes, and the actions of its menu and clicks.
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "hotkeys/app_actions.h"
#include "hotkeys/startup.h"
#include "platform/tray_icon.h"

namespace tray {

// Runs a task on the main thread and waits for its answer (time-limited); runs it at once
// when the caller is the main thread. Until the shell installs one, tasks run in place.
using MainRunner = std::function<Status(std::function<Status()>)>;
void set_main_runner(MainRunner runner);

using TrayFactory = std::function<Result<std::unique_ptr<platform::TrayIcon>>(platform::TrayIconOptions)>;

// The start-up step (main thread), after the hot keys: entries, menu, tooltip and icon,
// `TrayHandles`, the icon theme and the system-theme listener, the "ready" log line. An
// error means the icon or its menu could not be made.
Status build_tray(const hotkeys::StartupHotkeys& registered, const TrayFactory& create = platform::create_tray_icon);

// Every text again in the current language: the hot-key entries by their status, the fixed
// entries, the tooltip and the settings window's title.
void refresh_texts();
// The presentation entry's check mark and the tooltip from the settings.
void refresh_demo_item();
// The native listener of "demo-changed"; the payload is not read.
void on_demo_changed();
// The picture for the stored `tray_icon_theme` onto the icon.
void apply_icon_theme();

// Handlers of the icon (main thread).
void on_menu_event(const std::string& id);
void on_icon_event(const platform::TrayPointerEvent& event);

// Tasks the handlers start.
void tray_click_capture_task(hotkeys::actions::Instant t0);
void tray_menu_capture_task(hotkeys::actions::Instant t0);
void tray_menu_capture_copy_task(hotkeys::actions::Instant t0);
void tray_open_settings_task();
void tray_toggle_demo_task();

}  // namespace tray
