/*
 * Runs the update helper mode from argument check to exit status. run_self_installer logs the
 * arguments, has parse_helper_args turn them into a HelperParams, and passes that to install. Both
 * steps report failure as text, and one place at the end logs it, writes it to the error file and
 * answers 1. An empty Status means success, so a filled one is the error.
 */
#include "app/self_installer.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "admin/admin.h"
#include "common/not_available.h"
#include "platform/folders.h"
#include "platform/fs.h"

namespace fs = std::filesystem;

namespace startup {
namespace {

constexpr const char* kErrorFile = "vantrix-update-error.log";
constexpr const char* kHelperLogFile = "vantrix-update-helper.log";

// A decimal process id that fits 32 bits, with at most one leading "+".
bool parse_pid(std::string_view text, uint32_t& out) {
  // std::from_chars takes no plus sign, so one is dropped here; "++4" still fails the digit check
  // below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) if (c < '0' || c > '9') return false;
  // Digits alone can still overflow: 4294967295 fits, while 4294967296 gives an out-of-range error
  // and is refused.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

// Quotes the arguments as JSON strings, so a line break inside one is escaped and the log entry
// stays on one line.
std::string args_debug(const std::vector<std::string>& args) {
  std::string out = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    // The replace handler substitutes invalid UTF-8; the default handler would throw on such an
    // argument.
    out += nlohmann::json(args[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return out + "]";
}

// The error_code overload keeps a failed lookup from throwing; it counts as not existing, as an
// empty path does.
bool exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

Status install(const HelperParams& params) {
  if (!exists(params.package) || !exists(params.program)) return std::string("更新包或当前程序不存在");
  const bool elevated = admin::is_elevated();
  helper_log("kind=" + std::string(kind_log_name(params.kind)) + " version=" + params.version +
             " elevated=" + (elevated ? "true" : "false") + " package=" + params.package + " exe=" + params.program);
  // The warning is a log line and does not stop the run.
  if (elevated) {
    helper_log("警告: 当前以管理员提权身份运行 currentUser 安装器，若安装后版本未更新，多半是提权令牌导致 NSIS 静默失败。");
  }
  // Waiting for the old program and installing come with the updater.
  return not_available::text(not_available::Feature::UpdateInstall);
}

}  // namespace

Result<HelperParams> parse_helper_args(const std::vector<std::string>& args) {
  // Gives null past the end of the list, so a missing argument can be told from an empty one.
  // Elements 0 and 1 are the program and the mode switch.
  auto at = [&](size_t i) -> const std::string* { return i < args.size() ? &args[i] : nullptr; };
  HelperParams p;
  const std::string* kind = at(2);
  if (kind && *kind == "nsis") p.kind = UpdateKind::Nsis;
  else if (kind && *kind == "msi") p.kind = UpdateKind::Msi;
  else if (kind && *kind == "portable") p.kind = UpdateKind::Portable;
  else return Error{"更新助手收到未知分发类型"};
  if (!at(3)) return Error{"更新助手缺少包路径"};
  p.package = *at(3);
  if (!at(4)) return Error{"更新助手缺少程序路径"};
  p.program = *at(4);
  if (!at(5)) return Error{"更新助手缺少进程 ID"};
  if (!parse_pid(*at(5), p.pid)) return Error{"进程 ID 无效"};
  if (!at(6)) return Error{"更新助手缺少版本号"};
  p.version = *at(6);
  return p;
}

const char* kind_log_name(UpdateKind kind) {
  switch (kind) {
    case UpdateKind::Nsis: return "Nsis";
    case UpdateKind::Msi: return "Msi";
    case UpdateKind::Portable: return "Portable";
  }
  return "Nsis";
}

void helper_log(std::string_view message) {
  auto dir = platform::private_temp_dir();
  if (!dir) return;
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
  std::string line = std::string(1, '[').append(std::to_string(secs < 0 ? 0 : secs)).append("] ");
  line.append(message).append("\n");
  // O_NOFOLLOW makes the open fail if the log's name is a symbolic link; a newly created file is
  // open to its owner alone.
  int fd = open((*dir / kHelperLogFile).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  (void)!write(fd, line.data(), line.size());
  close(fd);
}

int run_self_installer(const std::vector<std::string>& args) {
  helper_log("========= helper 启动 args=" + args_debug(args));
  auto params = parse_helper_args(args);
  Status result = params ? install(*params) : Status(params.error());
  if (!result) {
    helper_log("安装流程结束，成功");
    return 0;
  }
  helper_log("安装失败: " + *result);
  // Without a temporary folder the error file is skipped, but the status is still 1.
  if (auto dir = platform::private_temp_dir()) platform::write_file_atomic(*dir / kErrorFile, *result);
  return 1;
}

}  // namespace startup
