#pragma once
// What the notices need of the windows and pages, which live in the shell above them. The
// shell installs the real operations at start-up; until then each answers that the window
// part is not available, and never pretends to succeed.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/geometry.h"
#include "common/result.h"

namespace notify {

struct Host {
  // Each runs its window work on the main thread and may be called from any thread.
  std::function<bool(const std::string& label)> window_exists;
  std::function<Status(const std::string& label)> create_window;  // with its kind's options
  std::function<Status(const std::string& label)> show_window;
  std::function<Status(const std::string& label)> focus_window;
  std::function<Status(const std::string& label)> close_window;
  // What a close by the window manager does instead of destroying the window.
  std::function<Status(const std::string& label, std::function<void()> on_close)> set_close_handler;
  std::function<Status(const std::string& label, int x, int y)> move_window;  // physical pixels
  std::function<Result<int>(const std::string& label)> scale_factor;
  // The work area of the monitor under the pointer, in physical pixels.
  std::function<std::optional<geometry::Rect>()> pointer_work_area;
  std::function<Status()> show_settings_window;
  std::function<void(const std::string& event, const nlohmann::json& payload)> emit_all;
  // Opens the image editor on a picture file.
  std::function<Status(const std::string& path)> open_editor;
};

// Installs `h`; its empty members keep their "not available" defaults.
void install_host(Host h);
Host host();

// Shows the settings window and, 300 ms later on a thread of its own, sends its page to `pane`.
Status open_settings_at(const std::string& pane);
// The same with any event and payload.
Status open_settings_at_event(const std::string& event, const nlohmann::json& payload);

}  // namespace notify
