/*
 * Gives the recording its overlay window operations, each carried to the main thread with a limit
 * of two seconds, and the check for where a recording may be saved.
 */
#include "shell/record_overlay_host.h"

#include <chrono>

#include "recording/files.h"
#include "recording/overlay_hit.h"
#include "shell/file_scope.h"
#include "shell/overlay_window.h"
#include "shell/window_handles.h"
#include "shell/windows.h"
#include "tasks/tasks.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

class ShellOverlayHost final : public recording::OverlayHost {
 public:
  bool window_exists(const std::string& label) override {
    auto r = tasks::call_on_main<bool>("查找标注窗口", 2s, [&]() -> Result<bool> { return shell::window_exists(label); });
    // A failed call also reads as no window.
    return r && *r;
  }
  Status set_input_area(const std::string& label, std::optional<geometry::Rect> area) override {
    return tasks::run_on_main("设置标注窗口鼠标区域", 2s, [=] {
      auto st = set_window_input_area(label, area);
      // Input is lent or taken back only once the area was set (an empty Status) and the window is
      // found: a given area lends it, nullopt reclaims it.
      if (GtkWindow* window = gtk_window_of(label); window && !st) {
        if (area) overlay_window::lend_input(window); else overlay_window::reclaim_input(window);
      }
      return st;
    });
  }
  Status set_visible_areas(const std::string& label, std::optional<std::vector<geometry::Rect>> areas) override {
    return tasks::run_on_main("设置标注窗口可见区域", 2s, [=] { return set_window_visible_areas(label, areas); });
  }
};

}  // namespace

void install_recording() {
  recording::install_overlay_host(std::make_shared<ShellOverlayHost>());
  // A place chosen in the save dialog passes; so does one in the program's own folders.
  recording::set_destination_check([](const std::filesystem::path& p) {
    // The file scope is fetched at each check, not once at installation, so a later change to it
    // counts.
    return page_path(current_file_scope(), p.string(), FileUse::Replace);
  });
}

}  // namespace shell
