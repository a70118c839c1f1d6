#pragma once
// The launch mode of the settings page: "user" starts the program when the user logs on;
// every other value ("off", and "admin", which this system cannot offer) turns that off.
#include <string>

#include "common/result.h"

namespace admin {

// Changes the log-on entry, then stores `autostart` (on exactly for "user") and clears
// `admin_autostart`. A failing enable answers "开启开机自启失败: {}" and stores nothing; a
// failing disable (no entry to remove, say) is ignored, the choice is stored all the same.
Status set_launch_mode(const std::string& mode);

}  // namespace admin
