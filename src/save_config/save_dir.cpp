#include "save_config/save_dir.h"

#include <fmt/format.h>

#include "common/unicode_space.h"
#include "platform/file_browser.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "settings/settings_file.h"

namespace save_config {

namespace fs = std::filesystem;

namespace {

// Folders made for the user's pictures get the usual permissions of a user's folders.
constexpr unsigned kFolderMode = 0755;

bool usable_folder(const fs::path& p) {
  std::error_code ec;
  if (fs::is_directory(p, ec)) return true;
  return !platform::create_dirs(p, kFolderMode);
}

}  // namespace

fs::path resolve_save_dir(const std::string& chosen) {
  // A relative folder (a hand-edited "~/shots") would be made in whatever folder the program
  // was started from, and no page may write through it.
  if (!unicode_space::is_blank(chosen) && fs::path(chosen).is_absolute() && usable_folder(chosen)) return chosen;
  if (fs::path pictures = platform::user_folder(platform::UserFolder::Pictures); !pictures.empty()) {
    (void)platform::create_dirs(pictures, kFolderMode);
    return pictures;
  }
  return platform::home_dir();
}

std::vector<fs::path> current_save_dirs() {
  const settings::Settings s = settings::load_settings();
  return {resolve_save_dir(s.quick_save_dir), resolve_save_dir(s.auto_save_dir)};
}

Status open_folder(const std::string& dir) {
  const fs::path folder = resolve_save_dir(dir);
  if (folder.empty()) return std::string("无法解析目录");
  if (auto err = platform::open_folder(folder)) return fmt::format("打开文件夹失败: {}", *err);
  return kOk;
}

}  // namespace save_config
