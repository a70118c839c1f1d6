/*
 * Works out where settings, data, temporary files and resources live, and where the user's own
 * folders such as pictures and downloads are. Environment variables are consulted first, then
 * conventional places, most of them under the home folder. Nothing is cached, so each call reads
 * the environment again. Only private_temp_dir creates a folder; the other functions just name
 * one, which may not exist yet.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/fs.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one look the same to callers, which test only for empty.
  return v ? std::string(v) : std::string();
}

// XDG says relative values are invalid and must be ignored.
Result<fs::path> xdg_base(const char* var, const char* fallback_under_home) {
  std::string v = env(var);
  if (!v.empty() && v.front() == '/') return fs::path(v);
  fs::path home = home_dir();
  if (home.empty()) return Error{"无法确定用户主目录"};
  return home / fallback_under_home;
}

// Reads "$XDG_CONFIG_HOME/user-dirs.dirs": lines such as XDG_PICTURES_DIR="$HOME/Pictures".
std::map<std::string, fs::path> read_user_dirs() {
  std::map<std::string, fs::path> out;
  auto base = config_base();
  if (!base) return out;
  std::ifstream in(*base / "user-dirs.dirs");
  std::string line;
  const std::string home = home_dir().string();
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string val = line.substr(eq + 1);
    // The size test keeps front() off an empty value and rejects a lone quote, which would count
    // as both ends.
    if (val.size() < 2 || val.front() != '"' || val.back() != '"') continue;
    val = val.substr(1, val.size() - 2);
    if (val.rfind("$HOME", 0) == 0) {
      // 5 is the length of "$HOME": with a home of /home/u, "$HOME/Videos" becomes "/home/u" +
      // "/Videos".
      val = home + val.substr(5);
    } else if (val.empty() || val.front() != '/') {
      continue;
    }
    out[key] = fs::path(val);
  }
  return out;
}

}  // namespace

// Empty when neither HOME nor the password database gives a folder, so callers must test before
// appending to it.
fs::path home_dir() {
  std::string h = env("HOME");
  if (!h.empty()) return fs::path(h);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
  return {};
}

Result<fs::path> config_base() { return xdg_base("XDG_CONFIG_HOME", ".config"); }
Result<fs::path> data_base() { return xdg_base("XDG_DATA_HOME", ".local/share"); }

Result<fs::path> config_dir() {
  auto b = config_base();
  if (!b) return b;
  return *b / kAppId;
}

Result<fs::path> data_dir() {
  auto b = data_base();
  if (!b) return b;
  return *b / kAppId;
}

Result<fs::path> private_temp_dir() {
  std::string runtime = env("XDG_RUNTIME_DIR");
  fs::path dir;
  if (!runtime.empty() && runtime.front() == '/' && fs::is_directory(runtime)) {
    dir = fs::path(runtime) / "vantrix";
  } else {
    dir = fs::path("/tmp") / ("vantrix-" + std::to_string(getuid()));
  }
  // EEXIST is accepted because an earlier run may have left the folder; the checks below decide
  // whether it can be used.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return Error{"创建临时目录失败: " + dir.string() + ": " + errno_text(errno)};
  }
  struct stat st {};
  // lstat: a symbolic link planted at our name must not redirect us.
  if (lstat(dir.c_str(), &st) != 0) return Error{"读取临时目录失败: " + dir.string() + ": " + errno_text(errno)};
  if (!S_ISDIR(st.st_mode)) return Error{"临时目录不是目录: " + dir.string()};
  if (st.st_uid != getuid()) return Error{"临时目录不属于当前用户: " + dir.string()};
  // Any group or other bit counts: 0755 & 077 is 055, so the mode is cut to 0700.
  if ((st.st_mode & 077) != 0) {
    if (chmod(dir.c_str(), 0700) != 0) return Error{"临时目录权限过宽: " + dir.string()};
  }
  return dir;
}

fs::path executable_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

fs::path resources_dir() {
  if (std::string v = env("VANTRIX_RESOURCES_DIR"); !v.empty()) return fs::path(v);
  fs::path exe_dir = executable_path().parent_path();
  fs::path beside = exe_dir / "resources";
  std::error_code ec;
  // With the error code, a folder that can't be examined counts as absent instead of throwing.
  if (fs::is_directory(beside, ec)) return beside;
  // Installed layout: <prefix>/bin/vantrix with <prefix>/share/vantrix/resources.
  return exe_dir.parent_path() / "share" / "vantrix" / "resources";
}

fs::path user_folder(UserFolder which) {
  const char* key = nullptr;
  const char* fallback = nullptr;
  switch (which) {
    case UserFolder::Pictures: key = "XDG_PICTURES_DIR"; fallback = "Pictures"; break;
    case UserFolder::Videos: key = "XDG_VIDEOS_DIR"; fallback = "Videos"; break;
    case UserFolder::Desktop: key = "XDG_DESKTOP_DIR"; fallback = "Desktop"; break;
    case UserFolder::Documents: key = "XDG_DOCUMENTS_DIR"; fallback = "Documents"; break;
    case UserFolder::Downloads: key = "XDG_DOWNLOAD_DIR"; fallback = "Downloads"; break;
  }
  auto dirs = read_user_dirs();
  if (auto it = dirs.find(key); it != dirs.end()) return it->second;
  fs::path home = home_dir();
  // Without the test, an empty home would yield the relative path "Pictures", resolved against the
  // working folder.
  return home.empty() ? fs::path() : home / fallback;
}

}  // namespace platform
