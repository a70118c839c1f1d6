#pragma once
// Administrator rights. The elevated log-on task ("Vantrix_AdminAutoStart", started with
// the highest rights when the user logs on) has no counterpart on this system: there is no
// per-user log-on trigger that grants root, so the switches that would create or remove it
// answer failure and say so, and the commands around it answer as the feature being off.
#include <nlohmann/json.hpp>

#include "common/result.h"

namespace admin {

inline constexpr const char* kTaskName = "Vantrix_AdminAutoStart";
inline constexpr const char* kDisabledMessage = "以管理员身份启动功能已暂时停用";
inline constexpr const char* kTaskUnavailable =
    "[管理员] 提权登录任务 Vantrix_AdminAutoStart 在 Linux 上不可用（系统没有以 root 身份随用户登录启动的对应机制），未做任何更改";

// Whether this process runs with administrator rights (as root). False on any failure.
bool is_elevated();

// "--register-admin-task" / "--unregister-admin-task": always false (failure), with an
// error line naming why.
bool register_admin_task();
bool unregister_admin_task();

// Page commands.
// Whether the elevated log-on task exists: never on this system.
Result<nlohmann::json> get_admin_autostart();
// Both answer that starting as administrator is switched off, and change nothing.
Status set_admin_autostart(bool enabled);
Status restart_as_admin();

}  // namespace admin
