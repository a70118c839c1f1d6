/*
 * Carries out an update from a helper process: run_self_installer logs the raw arguments,
 * parse_helper_args turns them into HelperParams, and install waits for the old process to end,
 * hashes the package and hands a ReplaceSetup to apply_folder_update. A Status holds an error
 * text, or nothing on success, so a failing step returns its text early and run_self_installer
 * turns it into the exit status and the error file. The log and the error file share the private
 * temporary folder. The two marker functions form a pair: one writes the installed version, the
 * other reads it once and deletes it.
 */
#include "updater/self_installer.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <thread>

#include <nlohmann/json.hpp>

#include "admin/admin.h"
#include "common/unicode_space.h"
#include "platform/child_process.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "updater/download.h"
#include "updater/installer.h"
#include "updater/portable_replace.h"

namespace updater {
namespace fs = std::filesystem;
namespace {

// A decimal process id that fits 32 bits, with at most one leading "+".
bool parse_pid(std::string_view text, uint32_t& out) {
  // std::from_chars accepts no plus sign, so one is dropped here: "+42" gives 42, while "++42"
  // still fails the digit loop.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) if (c < '0' || c > '9') return false;
  // The digits may still exceed 32 bits: 4294967296 gives result_out_of_range and is refused.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

bool is_sha256_hex(std::string_view t) {
  if (t.size() != 64) return false;
  for (char c : t) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// JSON quoting escapes line breaks, so the arguments stay on one log line; the replace handler
// keeps invalid UTF-8 from throwing.
std::string args_debug(const std::vector<std::string>& args) {
  std::string out = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += nlohmann::json(args[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return out + "]";
}

// The error_code overload reports a failed lookup as false instead of throwing.
bool exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

Status install(const HelperParams& params) {
  // Checked before the wait, so a wrong path fails at once and not after up to 120 seconds.
  if (!exists(params.package) || !exists(params.program)) return std::string("更新包或当前程序不存在");
  const bool elevated = admin::is_elevated();
  helper_log("kind=" + std::string(kind_log_name(params.kind)) + " version=" + params.version +
             " elevated=" + (elevated ? "true" : "false") + " package=" + params.package + " exe=" + params.program);
  if (elevated) helper_log("警告: 当前以管理员身份运行更新助手，新版目录将归 root 所有。");
  if (auto err = wait_for_process_exit(params.pid)) return err;
  // The package is checked again here: it sat on disk between the download and this start,
  // in a folder the program's pages may write to until the program has ended.
  auto digest = file_sha256_hex(params.package);
  if (!digest) return digest.error();
  std::string expected = params.sha256;
  // is_sha256_hex lets capital letters through, but the comparison below is case-sensitive.
  for (char& c : expected) if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
  if (*digest != expected) {
    helper_log("安装前SHA256校验失败: 预期=" + expected + " 实际=" + *digest);
    return std::string("更新包在安装前校验失败");
  }
  auto temp = platform::private_temp_dir();
  if (!temp) return "无法使用临时目录: " + temp.error();
  ReplaceSetup setup;
  setup.package = params.package;
  setup.program = params.program;
  setup.version = params.version;
  setup.kind = params.kind;
  setup.temp_dir = *temp;
  setup.own_pid = uint32_t(::getpid());
  return apply_folder_update(setup);
}

}  // namespace

Result<HelperParams> parse_helper_args(const std::vector<std::string>& args) {
  // Null past the end lets each missing argument have its own error text. The pointers aim into
  // args, so p takes copies.
  auto at = [&](size_t i) -> const std::string* { return i < args.size() ? &args[i] : nullptr; };
  HelperParams p;
  // The program replaces a per-user tarball or a portable folder; a Debian package is the
  // package manager's.
  const auto kind = at(2) ? parse_kind(*at(2)) : std::nullopt;
  if (!kind || *kind == DistributionKind::Deb) return Error{"更新助手收到未知分发类型"};
  p.kind = *kind;
  if (!at(3)) return Error{"更新助手缺少包路径"};
  p.package = *at(3);
  if (!at(4)) return Error{"更新助手缺少程序路径"};
  p.program = *at(4);
  if (!at(5)) return Error{"更新助手缺少进程 ID"};
  if (!parse_pid(*at(5), p.pid)) return Error{"进程 ID 无效"};
  if (!at(6)) return Error{"更新助手缺少版本号"};
  p.version = *at(6);
  if (!at(7)) return Error{"更新助手缺少包摘要"};
  if (!is_sha256_hex(*at(7))) return Error{"包摘要无效"};
  p.sha256 = *at(7);
  return p;
}

void helper_log(std::string_view message) {
  auto dir = platform::private_temp_dir();
  if (!dir) return;
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 is logged as 0.
  std::string line = std::string(1, '[').append(std::to_string(secs < 0 ? 0 : secs)).append("] ");
  line.append(message).append("\n");
  // O_APPEND adds to earlier runs' lines, O_NOFOLLOW refuses a symbolic link under the log's name,
  // and 0600 keeps a newly created log private to the user.
  int fd = ::open((*dir / kHelperLogFile).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

// Polls every 100 ms. Pid 0 means nothing to wait for, and the steady clock keeps a change of the
// system time from shifting the limit.
Status wait_for_process_exit(uint32_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (pid != 0 && platform::process_exists(int(pid))) {
    if (std::chrono::steady_clock::now() >= until) return std::string("等待主程序退出超时，已取消更新");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

void write_post_update_marker(const std::string& version) {
  auto path = post_update_marker_path();
  if (!path) return;
  (void)platform::create_dirs(path->parent_path());
  (void)platform::write_file_atomic(*path, version, 0600);
}

std::optional<std::string> take_post_update_marker() {
  auto path = post_update_marker_path();
  if (!path) return std::nullopt;
  auto text = platform::read_file(*path, platform::ReadLimits{4096, std::chrono::seconds(5)});
  if (!text) return std::nullopt;
  std::error_code ec;
  // Removed before the text is judged, so a blank marker is used up too; a failed removal is
  // ignored and the version is still returned.
  fs::remove(*path, ec);
  const std::string version(unicode_space::trim(*text));
  if (version.empty()) return std::nullopt;
  return version;
}

int run_self_installer(const std::vector<std::string>& args) {
  helper_log("========= helper 启动 args=" + args_debug(args));
  auto params = parse_helper_args(args);
  // An argument error takes the same path as an install error, so both are logged and written to
  // the error file.
  Status result = params ? install(*params) : Status(params.error());
  if (!result) {
    helper_log("安装流程结束，成功");
    return 0;
  }
  helper_log("安装失败: " + *result);
  if (auto dir = platform::private_temp_dir()) (void)platform::write_file_atomic(*dir / kHelperErrorFile, *result);
  return 1;
}

}  // namespace updater
