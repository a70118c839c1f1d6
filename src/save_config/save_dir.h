#pragma once
// The folder a quick or automatic save really goes to, and showing it to the user.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"

namespace save_config {

// The chosen folder when it exists or can be made (the text kept as typed, blanks and
// all); else the Pictures folder (made when missing); else the home folder; else empty.
std::filesystem::path resolve_save_dir(const std::string& chosen);

// The folders quick and automatic saves go to now, resolved as above.
std::vector<std::filesystem::path> current_save_dirs();

// Opens the resolved folder in the file browser: "无法解析目录" when none resolves,
// "打开文件夹失败: {}" when the browser cannot be started.
Status open_folder(const std::string& dir);

}  // namespace save_config
