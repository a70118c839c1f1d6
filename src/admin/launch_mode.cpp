/*
 * Changes the log-on entry first and the settings second, so an early return on a failed enable
 * leaves the stored choice untouched. The result is otherwise that of storing the settings.
 */
#include "admin/launch_mode.h"

#include "platform/autostart.h"
#include "settings/autostart.h"
#include "settings/settings_file.h"

namespace admin {

Status set_launch_mode(const std::string& mode) {
  const bool on = mode == "user";
  if (on) {
    if (auto err = platform::enable_autostart(settings::kAutostartName, settings::autostart_program())) {
      return "开启开机自启失败: " + *err;
    }
  } else {
    (void)platform::disable_autostart(settings::kAutostartName);
  }
  return settings::update_settings([on](settings::Settings& s) {
    s.autostart = on;
    s.admin_autostart = false;
  });
}

}  // namespace admin
