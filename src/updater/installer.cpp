/*
 * Checks a downloaded package again and hands it to a detached copy of the running program.
 * launch_installer first has verify_before_install compare the file's digest with the expected one
 * and check the signed digest list beside it, then copies the program under a temporary name and
 * starts it with the facts it needs. install_on_exit takes the same path at shutdown if a package
 * is ready and silent installs are on. Failures come back as texts; an empty Status means success.
 */
#include "updater/installer.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "admin/admin.h"
#include "logging/log_dir.h"
#include "platform/child_process.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "settings/settings_file.h"
#include "updater/distribution.h"
#include "updater/download.h"
#include "updater/signature.h"

namespace updater {
namespace fs = std::filesystem;
namespace {

constexpr uint64_t kMaxListBytes = 1 << 20;

std::optional<std::string> read_small(const fs::path& p) {
  auto text = platform::read_file(p, platform::ReadLimits{kMaxListBytes, std::chrono::seconds(5)});
  if (!text) return std::nullopt;
  return std::move(*text);
}

// Hex digests may differ in letter case, so "AB12" equals "ab12". The cast matters because tolower
// is undefined for negative char values.
bool same_digest(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// A fresh copy under a name only this process uses, never through a link someone planted.
Status copy_helper(const fs::path& from, const fs::path& to) {
  // A helper left by an earlier process with the same pid would make the O_EXCL open fail, so it
  // goes first; having none is fine.
  if (::unlink(to.c_str()) != 0 && errno != ENOENT) return platform::errno_text(errno);
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return platform::errno_text(errno);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (out < 0) {
    // close may change errno, so the reason for the failed open is kept first.
    const int e = errno;
    ::close(in);
    return platform::errno_text(e);
  }
  char buf[1 << 16];
  Status err;
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      err = platform::errno_text(errno);
      break;
    }
    if (::write(out, buf, size_t(n)) != n) {
      err = platform::errno_text(errno);
      break;
    }
  }
  ::close(in);
  // Some file systems report a failed write only at close, so its result counts unless an earlier
  // error is already held.
  if (::close(out) != 0 && !err) err = platform::errno_text(errno);
  if (err) ::unlink(to.c_str());
  return err;
}

}  // namespace

Result<fs::path> post_update_marker_path() { return logging::log_dir() / kPostUpdateMarker; }

// The suffix is added to the full file name, not put in place of its extension: "a.tar.gz" gives
// "a.tar.gz.checksums.txt".
fs::path signed_list_path(const fs::path& package) { return package.string() + ".checksums.txt"; }
fs::path signature_path(const fs::path& package) { return package.string() + ".checksums.txt" + kSignatureSuffix; }

Status verify_before_install(const UpdateState& snapshot) {
  if (!snapshot.info) return std::string("缺少更新信息");
  const UpdateInfo& info = *snapshot.info;
  const fs::path package = snapshot.local_path;
  std::error_code ec;
  if (snapshot.local_path.empty() || !fs::is_regular_file(package, ec)) {
    return std::string("已下载的更新包不存在，请重新下载");
  }
  auto digest = file_sha256_hex(package);
  if (!digest) return digest.error();
  if (!same_digest(*digest, info.asset_sha256)) {
    spdlog::error("[更新] 安装前SHA256校验失败: 文件={} 预期={} 实际={} 版本={}", package.string(), info.asset_sha256,
                  *digest, info.latest_version);
    return std::string("更新包在安装前校验失败");
  }
  const auto list = read_small(signed_list_path(package));
  const auto sig = read_small(signature_path(package));
  // The digest just computed from the file is passed on, not the one from the update info, so the
  // signed list is checked against what was read from disk. A list or signature that could not be
  // read arrives as null.
  if (auto err = verify_signed_package(list ? &*list : nullptr, sig ? &*sig : nullptr, info.asset_name, *digest,
                                       update_public_key())) {
    spdlog::error("[更新] 安装前签名校验失败: {} 版本={}", *err, info.latest_version);
    return err;
  }
  return std::nullopt;
}

Status launch_installer(const UpdateState& snapshot) {
  if (auto err = verify_before_install(snapshot)) return err;
  // Dereferencing is valid because the check above fails when info is missing.
  const UpdateInfo& info = *snapshot.info;
  auto kind = parse_kind(info.distribution_kind);
  if (!kind || *kind == DistributionKind::Deb) return std::string(kPackagedRefusal);
  auto exe = current_program_path();
  if (!exe) return fmt::format("无法确定当前程序路径: {}", exe.error());
  // The user starts the folder's front, which becomes the full program: that is what the
  // helper replaces and starts again.
  const fs::path program = exe->parent_path() / kPortableExecutable;
  const int pid = int(::getpid());
  auto temp = platform::private_temp_dir();
  if (!temp) return fmt::format("准备更新助手失败: {}", temp.error());
  const fs::path helper = *temp / fmt::format("vantrix-update-helper-{}", pid);
  if (auto err = copy_helper(*exe, helper)) {
    spdlog::error("[更新] 复制更新助手失败: {}", *err);
    return fmt::format("准备更新助手失败: {}", *err);
  }
  spdlog::info("[更新] 拉起更新助手: exe={} pid={} version={} kind={} elevated={}", helper.string(), pid,
               info.latest_version, kind_log_name(*kind), admin::is_elevated() ? "true" : "false");
  // The argument order is a contract with the code that parses it: kind, package, program to
  // replace, pid to wait for, version, digest.
  auto started = platform::start_detached(
      helper, {kHelperSwitch, std::string(kind_text(*kind)), snapshot.local_path, program.string(), std::to_string(pid),
               info.latest_version, info.asset_sha256});
  if (!started) return fmt::format("启动更新助手失败: {}", started.error());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return std::nullopt;
}

void install_on_exit() {
  const UpdateState s = update_state_snapshot();
  if (s.phase != phase::kReady || !s.info) return;
  if (!settings::load_settings().update_silent_install) {
    spdlog::info("[更新] 退出安装跳过：当前为可见确认档（update_silent_install=false）");
    return;
  }
  std::error_code ec;
  if (!fs::exists(s.local_path, ec)) {
    spdlog::info("[更新] 退出安装跳过：更新包不存在 {}", s.local_path);
    return;
  }
  // Parsed here only for the log; an unknown kind is logged as its raw text and then refused by
  // launch_installer.
  auto kind = parse_kind(s.info->distribution_kind);
  spdlog::info("[更新] 退出时自动安装 v{} (kind={})", s.info->latest_version,
               kind ? kind_log_name(*kind) : std::string_view(s.info->distribution_kind));
  if (auto err = launch_installer(s)) spdlog::error("[更新] 退出安装失败: {}", *err);
}

}  // namespace updater
