#include "settings/settings_file.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <set>

#include <spdlog/spdlog.h>

#include "common/utf8.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "settings/change_report.h"
#include "settings/secrets.h"
#include "settings/settings_codec.h"

namespace fs = std::filesystem;

namespace settings {
namespace {

// Every load-change-save in the process goes through this lock; it is recursive because a
// save loads the stored record for its change report.
std::recursive_mutex& file_mutex() {
  static std::recursive_mutex mu;
  return mu;
}

enum class FileState { Good, Missing, Unreadable, Unparseable };

struct Loaded {
  Settings record;
  FileState state = FileState::Good;
};

// Moves a file we could not use out of the way, so that writing defaults never destroys
// what the user had: "settings.json.bad-<time>".
Status move_aside(const fs::path& path) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  fs::path target = path;
  target += std::string(".bad-") + stamp;
  for (int n = 2; fs::exists(target) && n < 1000; ++n) {
    target = path;
    target += std::string(".bad-") + stamp + "-" + std::to_string(n);
  }
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) return ec.message();
  spdlog::warn("[设置] 无法使用的配置文件已另存: {}", target.string());
  return kOk;
}

Result<std::string> encode(const Settings& record, bool seal) {
  Settings copy = record;
  if (seal) {
    for (auto field : kCredentialFields) {
      std::string& v = copy.*field;
      if (v.empty() || is_sealed(v)) continue;  // a value loading could not open stays as stored
      auto sealed = seal_secret(v);
      if (!sealed) return Error{"无法保护凭据: " + sealed.error()};
      v = std::move(*sealed);
    }
  }
  auto tree = settings_to_ordered(copy);
  if (!tree) return Error{tree.error()};
  return dump_pretty(*tree);
}

// Forced resets write at once and drop any failure; the next load retries. A file the user
// made read-only is left as it is.
void write_reset(const fs::path& path, const Settings& record) {
  if (platform::check_writable(path)) return;
  auto bytes = encode(record, true);
  if (!bytes) return;
  (void)platform::write_file_atomic(path, *bytes, 0600);
}

void open_credentials(Settings& s) {
  for (size_t i = 0; i < kCredentialFields.size(); ++i) {
    std::string& v = s.*kCredentialFields[i];
    if (v.empty()) continue;
    auto plain = open_secret(v);
    if (plain) {
      v = std::move(*plain);
    } else {
      // Kept sealed, so that the next save writes it back as it was: the key may be usable
      // again later. Until then the credential reads as set but cannot be used. Every load
      // meets it again; the log says so once per value.
      static std::set<std::string> warned;
      if (!warned.insert(v).second) continue;
      spdlog::warn("[设置] 凭据无法解密，保留原值: 字段={} 错误={}", kCredentialKeys[i], plain.error());
    }
  }
}

// A save killed between writing its temporary file and renaming it leaves that file behind.
// The first load of a folder in a process, at start, removes such files once they are a
// minute old, which no save in progress ever is.
void remove_stale_temp_files_once(const fs::path& path) {
  static std::set<fs::path> cleaned;
  if (!cleaned.insert(path).second) return;
  platform::remove_stale_temp_files(path, std::chrono::minutes(1));
}

Loaded load_locked() {
  Loaded out{default_settings(), FileState::Good};
  auto path = settings_path();
  if (!path) {
    out.state = FileState::Missing;
    return out;
  }
  remove_stale_temp_files_once(*path);
  auto text = platform::read_file(*path);
  if (!text || !utf8::is_valid(*text)) {
    std::string why = text ? "stream did not contain valid UTF-8" : text.error();
    spdlog::warn("[设置] 配置文件读取失败: 路径={} 错误={} 使用默认配置", path->string(), why);
    std::error_code ec;
    out.state = fs::exists(*path, ec) ? FileState::Unreadable : FileState::Missing;
    return out;
  }
  auto parsed = read_settings(*text);
  if (parsed) {
    out.record = std::move(*parsed);
    open_credentials(out.record);
  } else {
    spdlog::warn("[设置] 配置文件解析失败: 路径={} 错误={} 使用默认配置", path->string(), parsed.error());
    out.state = FileState::Unparseable;
    // A file the user made read-only is neither moved aside nor replaced.
    if (!platform::check_writable(*path)) (void)move_aside(*path);
  }

  Settings& s = out.record;
  if (s.save_name_template == kFormerDefaultTemplate) s.save_name_template = kDefaultTemplate;
  if (s.online_translate_count != 0) {
    uint64_t sum = uint64_t{s.youdao_count} + s.online_translate_count;
    s.youdao_count = sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
    s.online_translate_count = 0;
  }
  if (!s.update_config_reset_applied) {
    spdlog::info("[设置] 应用强制更新策略：重置为「自动更新（推荐）」");
    s.update_auto_download = true;
    s.update_silent_install = true;
    s.update_config_reset_applied = true;
    write_reset(*path, s);
  }
  if (!s.detect_ui_element_reset_applied) {
    spdlog::info("[设置] 应用强制检测粒度：设为「检测界面元素」");
    s.detect_ui_element = true;
    s.detect_ui_element_reset_applied = true;
    write_reset(*path, s);
  }
  return out;
}

}  // namespace

Result<fs::path> settings_path() {
  auto dir = platform::config_dir();
  if (!dir) return Error{"取配置目录失败: " + dir.error()};
  struct stat st {};
  if (stat(dir->c_str(), &st) != 0) {
    if (auto err = platform::create_dirs(*dir, 0700)) return Error{"创建配置目录失败: " + *err};
  }
  return *dir / "settings.json";
}

Settings load_settings() {
  std::lock_guard lock(file_mutex());
  return load_locked().record;
}

Status save_settings(const Settings& record) {
  std::lock_guard lock(file_mutex());
  auto path = settings_path();
  if (!path) return path.error();
  auto bytes = encode(record, true);
  if (!bytes) return "序列化设置失败: " + bytes.error();
  Loaded old = load_locked();
  // The file is replaced by a rename, which needs only the folder's permission: a file the
  // user made read-only is refused here, as writing into it would be, and stays where it is.
  if (auto err = platform::check_writable(*path)) return "写入 settings.json 失败: " + *err;
  if (old.state == FileState::Unreadable) {
    if (auto err = move_aside(*path)) return "写入 settings.json 失败: 无法保留原文件: " + *err;
  }
  if (auto err = platform::write_file_atomic(*path, *bytes, 0600)) return "写入 settings.json 失败: " + *err;
  report_changes(old.record, record);
  return kOk;
}

Status update_settings(const std::function<void(Settings&)>& change) {
  std::lock_guard lock(file_mutex());
  Settings s = load_locked().record;
  change(s);
  return save_settings(s);
}

Result<std::string> encode_settings_file(const Settings& record) { return encode(record, true); }
Result<std::string> encode_settings_plain(const Settings& record) { return encode(record, false); }

}  // namespace settings
