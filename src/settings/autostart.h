#pragma once
// Start at log-on for the current user, and the `autostart` setting that remembers it.
#include <filesystem>

#include "common/result.h"

namespace settings {

// The entry's name: the product's.
inline constexpr const char* kAutostartName = "Vantrix";

// What the log-on start runs: the program's front beside this executable, which hands a
// start to a running instance; this executable itself where no front lies beside it.
std::filesystem::path autostart_program();

// Turns the entry on or off, then stores `enabled` in `autostart`. A failing system change
// answers "开启自启动失败: {}" / "关闭自启动失败: {}" and leaves the setting as it was.
Status set_autostart(bool enabled);

// At start: the entry is written or removed to match the stored choice. A failure is
// dropped (the next start tries again) and the setting is never changed here.
void align_autostart_with_setting();

// The entry's real state (never the setting); "查询自启动状态失败: {}" when it cannot be read.
Result<bool> get_autostart();

}  // namespace settings
