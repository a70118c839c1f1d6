/*
 * Keeps the process-wide set of operations that hot keys and the tray call, guarded by one mutex.
 * install() starts from defaults() and lays the caller's non-empty operations over it, so no
 * member of the set is ever empty. current() copies the set out under the lock, and callers run
 * the operations after the lock is released. The defaults for features go through unavailable(),
 * which itself calls current() to find out how to spawn and show its notification.
 */
#include "hotkeys/app_actions.h"

#include <mutex>

#include <spdlog/spdlog.h>

#include "common/not_available.h"
#include "logo/icon_pictures.h"

namespace hotkeys::actions {
namespace {

// Said three ways: the answer, the log, and a notification, since a hot key or a tray
// entry has no page to show the answer.
Status unavailable(not_available::Feature feature) {
  std::string text = not_available::text(feature);
  spdlog::warn("{}", text);
  platform::Notification note;
  note.title = "Vantrix";
  note.body = not_available::sentence(feature);
  note.logo_png = std::string(logo::icon_png(logo::IconPicture::Default));
  // Looked up at call time, not captured in defaults(), so a default operation still notifies
  // through whatever spawn and notify are installed by then. This takes the mutex, so it must not
  // be reached with the mutex held.
  const AppActions a = current();
  // The task owns its copies of notify and the note, because a spawn that runs it later outlives
  // these locals.
  a.spawn([notify = a.notify, note = std::move(note)] { notify(note); });
  return text;
}

void show_notification(const platform::Notification& note) {
  if (auto err = platform::show_notification(note)) spdlog::warn("[通知] 发送“功能尚未提供”通知失败(忽略): {}", *err);
}

AppActions defaults() {
  using not_available::Feature;
  AppActions a;
  // Runs the task on the calling thread before returning.
  a.spawn = [](std::function<void()> task) { task(); };
  a.trigger_capture = [](Instant, const std::string&) { return unavailable(Feature::Capture); };
  a.trigger_capture_copy = [](Instant, const std::string&) { return unavailable(Feature::Capture); };
  a.open_custom_shot = [] { unavailable(Feature::CustomShot); };
  a.open_editor = [] { unavailable(Feature::Editor); };
  a.paste = [] { return unavailable(Feature::Pins); };
  a.toggle_hide_all_pins = [] { return unavailable(Feature::Pins); };
  a.toggle_pin_passthrough = [] { return unavailable(Feature::Pins); };
  a.toggle_demo = [](bool) { return unavailable(Feature::Presentation); };
  a.show_settings_window = [] { return unavailable(Feature::SettingsWindow); };
  a.set_settings_title = [](const std::string&) {};
  a.refresh_settings_title_bar = [] {};
  a.restart = [] { unavailable(Feature::Restart); };
  a.exit = [](int) { unavailable(Feature::Quit); };
  a.report_app_error = [](const std::string& kind, const std::string&, const std::string&, const std::string&) {
    spdlog::debug("[遥测] 错误记录未发送（遥测尚未接入）: kind={}", kind);
  };
  a.notify = show_notification;
  return a;
}

std::mutex& mu() {
  static std::mutex m;
  return m;
}

AppActions& installed() {
  static AppActions a = defaults();
  return a;
}

// Calling an empty std::function throws std::bad_function_call, so an empty member leaves the
// default where it is.
template <class F>
void keep(F& into, F& from) {
  if (from) into = std::move(from);
}

}  // namespace

// Replaces the whole set: a second call starts from the defaults again, so operations given only
// to the first call are gone.
void install(AppActions a) {
  AppActions merged = defaults();
  keep(merged.spawn, a.spawn);
  keep(merged.trigger_capture, a.trigger_capture);
  keep(merged.trigger_capture_copy, a.trigger_capture_copy);
  keep(merged.open_custom_shot, a.open_custom_shot);
  keep(merged.open_editor, a.open_editor);
  keep(merged.paste, a.paste);
  keep(merged.toggle_hide_all_pins, a.toggle_hide_all_pins);
  keep(merged.toggle_pin_passthrough, a.toggle_pin_passthrough);
  keep(merged.toggle_demo, a.toggle_demo);
  keep(merged.show_settings_window, a.show_settings_window);
  keep(merged.set_settings_title, a.set_settings_title);
  keep(merged.refresh_settings_title_bar, a.refresh_settings_title_bar);
  keep(merged.restart, a.restart);
  keep(merged.exit, a.exit);
  keep(merged.report_app_error, a.report_app_error);
  keep(merged.notify, a.notify);
  std::lock_guard lock(mu());
  installed() = std::move(merged);
}

AppActions current() {
  std::lock_guard lock(mu());
  return installed();
}

}  // namespace hotkeys::actions
