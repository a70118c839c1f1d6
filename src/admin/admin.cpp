/*
 * Passes the root question to the platform layer and gives fixed answers to everything else,
 * changing nothing. A `Status` holding a text means failure, so both setters report an error.
 */
#include "admin/admin.h"

#include <spdlog/spdlog.h>

#include "platform/system_info.h"

namespace admin {

bool is_elevated() { return platform::process_is_elevated(); }

bool register_admin_task() {
  spdlog::error("{} (--register-admin-task)", kTaskUnavailable);
  return false;
}

bool unregister_admin_task() {
  spdlog::error("{} (--unregister-admin-task)", kTaskUnavailable);
  return false;
}

Result<nlohmann::json> get_admin_autostart() { return nlohmann::json(false); }

Status set_admin_autostart(bool) { return std::string(kDisabledMessage); }

Status restart_as_admin() { return std::string(kDisabledMessage); }

}  // namespace admin
