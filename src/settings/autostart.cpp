/*
 * Keeps two things in step: the platform's log-on entry, which decides what runs, and the stored
 * `autostart` flag. A change goes to the entry first and to the flag second, start-up copies the
 * flag onto the entry, and a query reads the entry alone.
 */
#include "settings/autostart.h"

#include <system_error>

#include <spdlog/spdlog.h>

#include "platform/autostart.h"
#include "platform/folders.h"
#include "settings/settings_file.h"

namespace settings {

std::filesystem::path autostart_program() {
  const std::filesystem::path self = platform::executable_path();
  const std::filesystem::path front = self.parent_path() / "vantrix";
  std::error_code ec;
  // With `ec` a failed lookup reads as false instead of throwing, so this executable is the
  // fallback.
  return std::filesystem::is_regular_file(front, ec) ? front : self;
}

Status set_autostart(bool enabled) {
  Status st = enabled ? platform::enable_autostart(kAutostartName, autostart_program())
                      : platform::disable_autostart(kAutostartName);
  if (st) return std::string(enabled ? "开启自启动失败: " : "关闭自启动失败: ") + *st;
  return update_settings([enabled](Settings& s) { s.autostart = enabled; });
}

void align_autostart_with_setting() {
  const bool on = load_settings().autostart;
  (void)(on ? platform::enable_autostart(kAutostartName, autostart_program())
            : platform::disable_autostart(kAutostartName));
  spdlog::debug("[自启动] 非商店版：启动时对齐 autolaunch 插件状态为 {}", on);
}

Result<bool> get_autostart() {
  auto on = platform::autostart_enabled(kAutostartName);
  if (!on) return Error{"查询自启动状态失败: " + on.error()};
  return *on;
}

}  // namespace settings
