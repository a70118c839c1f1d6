#include "updater/portable_replace.h"

#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/child_process.h"
#include "updater/archive_extract.h"
#include "updater/installer.h"
#include "updater/self_installer.h"

namespace updater {
namespace fs = std::filesystem;
namespace {

constexpr const char* kNewRoot = "Vantrix";

void remove_tree(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

void remove_marker() {
  if (auto marker = post_update_marker_path()) {
    std::error_code ec;
    fs::remove(*marker, ec);
  }
}

// Puts the old folder back. The new one is moved aside first and comes back if the old one
// cannot, so the user is never left without a program folder.
void restore(const fs::path& folder, const fs::path& backup, const fs::path& aside) {
  std::error_code ec;
  fs::rename(folder, aside, ec);
  if (ec) {
    helper_log("回滚：移开新版目录失败: " + ec.message());
    return;
  }
  fs::rename(backup, folder, ec);
  if (ec) {
    helper_log("回滚：恢复旧版目录失败: " + ec.message() + "，保留新版目录");
    fs::rename(aside, folder, ec);
    return;
  }
  remove_tree(aside);
}

// A run killed while it filled the new folder leaves it beside the program folder under this
// prefix, with its own process id in the name; the next run, with another id, clears it.
constexpr const char* kIncomingPrefix = ".Vantrix-incoming-";

void remove_interrupted_incoming(const fs::path& parent) {
  std::error_code ec;
  std::vector<fs::path> left;
  for (const fs::directory_entry& e : fs::directory_iterator(parent, ec)) {
    if (e.path().filename().string().rfind(kIncomingPrefix, 0) == 0) left.push_back(e.path());
  }
  for (const fs::path& p : left) remove_tree(p);
}

// Puts the new release beside the program folder, on its file system, while the old folder
// is still in place: copying from the temporary folder (another file system when that is a
// tmpfs) is the slow part, and a run killed during it must leave the old folder whole. The
// switch after it is two renames within one folder.
Status bring_beside(const fs::path& root, const fs::path& incoming, const CopiedFile& on_file) {
  std::error_code ec;
  fs::rename(root, incoming, ec);
  if (!ec) return std::nullopt;
  Status err = copy_dir_recursive(root, incoming, on_file);
  if (!err) {
    fs::remove_all(root, ec);
    if (ec) err = ec.message();
  }
  if (err) remove_tree(incoming);
  return err;
}

Status verify_new_version(const ReplaceSetup& s, const fs::path& program, const fs::path& backup) {
  const fs::path ready = s.temp_dir / fmt::format("vantrix-update-ready-{}", s.own_pid);
  std::error_code ec;
  fs::remove(ready, ec);
  auto pid = platform::start_detached(program, {"--vantrix-post-update-ready", ready.string()});
  if (!pid) return fmt::format("启动新版失败: {}", pid.error());
  for (int n = 0;; ++n) {
    if (n >= s.polls) {
      platform::kill_child(*pid);
      return std::string("新版启动验证超时");
    }
    if (fs::exists(ready, ec)) {
      fs::remove(ready, ec);
      remove_tree(backup);
      return std::nullopt;
    }
    auto ended = platform::child_ended(*pid);
    if (!ended) return fmt::format("检查新版状态失败: {}", ended.error());
    if (*ended) return fmt::format("新版启动后提前退出: exit code: {}", **ended);
    std::this_thread::sleep_for(s.poll_interval);
  }
}

}  // namespace

Status copy_dir_recursive(const fs::path& from, const fs::path& to, const CopiedFile& on_file) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return ec.message();
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
    const fs::path target = to / e.path().filename();
    if (e.is_symlink(ec)) {
      fs::remove(target, ec);
      fs::copy_symlink(e.path(), target, ec);
    } else if (e.is_directory(ec)) {
      if (auto err = copy_dir_recursive(e.path(), target, on_file)) return err;
      continue;
    } else {
      fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) return ec.message();
    if (on_file) on_file(target);
  }
  return ec ? Status(ec.message()) : std::nullopt;
}

Status carry_over_missing(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
    const fs::path target = to / e.path().filename();
    const bool exists = fs::symlink_status(target, ec).type() != fs::file_type::not_found;
    ec.clear();
    if (e.is_directory(ec) && !e.is_symlink(ec)) {
      if (!exists) {
        if (auto err = copy_dir_recursive(e.path(), target)) return err;
      } else if (fs::is_directory(fs::symlink_status(target, ec))) {
        if (auto err = carry_over_missing(e.path(), target)) return err;
      }
      continue;
    }
    if (exists) continue;
    if (e.is_symlink(ec)) fs::copy_symlink(e.path(), target, ec);
    else fs::copy_file(e.path(), target, ec);
    if (ec) return ec.message();
  }
  return ec ? Status(ec.message()) : std::nullopt;
}

Status apply_folder_update(const ReplaceSetup& s) {
  const fs::path folder = s.program.parent_path();
  if (folder.empty()) return std::string("无法确定便携版目录");
  const fs::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return std::string("便携版不能位于磁盘根目录");
  std::string dashed = s.version;
  for (char& c : dashed) if (c == '.') c = '-';
  const std::string tag = fmt::format("{}-{}", s.own_pid, dashed);
  const fs::path staging = s.temp_dir / ("vantrix-stage-" + tag);
  const fs::path backup = parent / (".Vantrix-backup-" + tag);
  const fs::path aside = parent / (".Vantrix-failed-" + tag);
  const fs::path incoming = parent / (kIncomingPrefix + tag);
  remove_tree(staging);
  remove_tree(backup);
  remove_tree(aside);
  remove_interrupted_incoming(parent);
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) return fmt::format("创建解压目录失败: {}", ec.message());
  fs::permissions(staging, fs::perms::owner_all, ec);
  if (auto err = extract_archive_secure(s.package, staging)) return fmt::format("解压便携版失败: {}", *err);

  const fs::path root = staging / kNewRoot;
  const fs::path new_program = root / s.program.filename();
  const auto marker = read_distribution_marker(root / kMarkerFile);
  if (!fs::is_regular_file(new_program, ec) || !marker || *marker != s.kind) {
    return std::string("便携包结构或分发标记无效");
  }
  if (auto err = bring_beside(root, incoming, s.on_new_file)) {
    return fmt::format("替换便携版目录失败: {}", *err);
  }
  fs::rename(folder, backup, ec);
  if (ec) {
    const std::string why = ec.message();
    remove_tree(incoming);
    return fmt::format("备份旧版目录失败: {}", why);
  }
  fs::rename(incoming, folder, ec);
  if (ec) {
    const std::string why = ec.message();
    fs::rename(backup, folder, ec);
    remove_tree(incoming);
    return fmt::format("替换便携版目录失败: {}", why);
  }
  // What the user kept in the program folder and the package does not bring stays. The old
  // folder holds the only whole copy of it, and is removed once the new version confirms, so
  // a copy that failed (a full disk, a file that cannot be copied) puts the old folder back.
  if (auto err = carry_over_missing(backup, folder)) {
    helper_log("保留旧目录中的用户文件失败: " + *err);
    restore(folder, backup, aside);
    remove_tree(staging);
    return fmt::format("替换便携版目录失败: 保留旧目录中的用户文件失败: {}", *err);
  }
  write_post_update_marker(s.version);
  Status result = verify_new_version(s, s.program, backup);
  if (result) {
    remove_marker();
    restore(folder, backup, aside);
    (void)platform::start_detached(s.program, {});
  }
  remove_tree(staging);
  return result;
}

}  // namespace updater
