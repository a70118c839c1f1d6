#include "notify/host.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "common/not_available.h"

namespace notify {
namespace {

using not_available::Feature;

// Every member gets a callable, so callers need not test for an empty function, which would throw
// when called. `window_exists` answers false, which sends callers on to `create_window` and its
// error.
Host defaults() {
  const auto missing = [] { return not_available::text(Feature::Notices); };
  Host h;
  h.window_exists = [](const std::string&) { return false; };
  h.create_window = [missing](const std::string&) { return Status(missing()); };
  h.show_window = h.create_window;
  h.focus_window = h.create_window;
  h.close_window = h.create_window;
  h.set_close_handler = [missing](const std::string&, std::function<void()>) { return Status(missing()); };
  h.move_window = [missing](const std::string&, int, int) { return Status(missing()); };
  h.scale_factor = [missing](const std::string&) -> Result<int> { return Error{missing()}; };
  h.pointer_work_area = [] { return std::optional<geometry::Rect>(); };
  h.show_settings_window = [] { return Status(not_available::text(Feature::SettingsWindow)); };
  h.emit_all = [](const std::string&, const nlohmann::json&) {};
  h.open_editor = [](const std::string&) { return Status(not_available::text(Feature::Editor)); };
  return h;
}

std::mutex& mu() {
  static std::mutex m;
  return m;
}

Host& installed() {
  // Built on first use, so the defaults are there even if `host()` is called before any install.
  static Host h = defaults();
  return h;
}

template <class F>
void keep(F& into, F& from) {
  if (from) into = std::move(from);
}

}  // namespace

void install_host(Host h) {
  std::lock_guard lock(mu());
  Host& cur = installed();
  keep(cur.window_exists, h.window_exists);
  keep(cur.create_window, h.create_window);
  keep(cur.show_window, h.show_window);
  keep(cur.focus_window, h.focus_window);
  keep(cur.close_window, h.close_window);
  keep(cur.set_close_handler, h.set_close_handler);
  keep(cur.move_window, h.move_window);
  keep(cur.scale_factor, h.scale_factor);
  keep(cur.pointer_work_area, h.pointer_work_area);
  keep(cur.show_settings_window, h.show_settings_window);
  keep(cur.emit_all, h.emit_all);
  keep(cur.open_editor, h.open_editor);
}

// Returning a copy lets an operation call `host()` itself without locking the same mutex twice. A
// later install does not change copies already taken.
Host host() {
  std::lock_guard lock(mu());
  return installed();
}

Status open_settings_at(const std::string& pane) { return open_settings_at_event("settings-goto-nav", pane); }

// If the window cannot be shown, no thread starts and nothing is sent. The detached thread
// outlives this call, so it owns copies of the emitter, event and payload.
Status open_settings_at_event(const std::string& event, const nlohmann::json& payload) {
  const Host h = host();
  if (auto err = h.show_settings_window()) return err;
  // The page of a window made just now needs a moment before it listens.
  std::thread([emit = h.emit_all, event, payload] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    emit(event, payload);
  }).detach();
  return kOk;
}

}  // namespace notify
