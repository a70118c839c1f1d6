/*
 * Carries out the update commands by reading a snapshot of the shared update state, refusing when
 * its phase does not fit, and publishing the next state. A check goes from checking to checked,
 * completed or failed; a download can then be started, cancelled into paused and resumed; a ready
 * one can be installed, after which the program is asked to end. Commands that refuse leave the
 * state as it was. The exit request and the replaced check are process-wide hooks behind one
 * mutex.
 */
#include "updater/update_commands.h"

#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

#include "settings/settings_file.h"
#include "tasks/await_blocking.h"
#include "telemetry_vps/events.h"
#include "updater/distribution.h"
#include "updater/download.h"
#include "updater/feed.h"
#include "updater/installer.h"
#include "updater/version.h"

namespace updater {
namespace {

// Guards both hooks below.
std::mutex g_hooks_lock;
std::function<void()> g_exit_request;
UpdateCheck g_check_override;

// For "错x错" and n = 2 the lead bytes sit at 0, 3 and 4; the third one ends the scan and the first
// 4 bytes are returned, so no character is split.
std::string first_chars(const std::string& text, size_t n) {
  // Characters, not bytes: stop before the (n+1)-th UTF-8 lead byte.
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == n) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

// A fresh state: info, error and progress from the previous phase are not carried over.
UpdateState plain(const char* p) {
  UpdateState s;
  s.phase = p;
  return s;
}

}  // namespace

Status refuse_if_packaged() {
  auto kind = detect_distribution();
  if (kind && *kind == DistributionKind::Deb) {
    spdlog::info("[更新] 软件包版：更新由系统包管理器接管，跳过");
    return std::string(kPackagedRefusal);
  }
  return std::nullopt;
}

nlohmann::json update_check_props(const std::string& method, std::chrono::milliseconds latency,
                                  const Result<UpdateInfo>& result) {
  nlohmann::json p;
  p["method"] = method;
  p["latency_ms"] = latency.count();
  p["from_version"] = kRunningVersion;
  if (result) {
    p["result"] = result->has_update ? "success" : "no_update";
    // Both arms are wrapped as json because the conditional operator needs a common type.
    p["to_version"] = result->has_update ? nlohmann::json(result->latest_version) : nlohmann::json(nullptr);
    p["error_detail"] = nullptr;
  } else {
    std::string lower = result.error();
    // Changes ASCII letters alone, so the bytes of multi-byte characters stay intact.
    for (char& c : lower) if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    const bool timeout = lower.find("timeout") != std::string::npos || result.error().find("超时") != std::string::npos;
    p["result"] = timeout ? "timeout" : "network_fail";
    p["to_version"] = nullptr;
    p["error_detail"] = first_chars(result.error(), 200);
  }
  return p;
}

void report_update_check(const std::string& method, std::chrono::steady_clock::time_point started,
                         const Result<UpdateInfo>& result) {
  // The latency runs up to this call, so report right after the check returns.
  auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  nlohmann::json p = update_check_props(method, latency, result);
  p["proxy_type"] = settings::load_settings().update_proxy_type;
  p["country_region"] = telemetry_vps::country_region();
  telemetry_vps::record_event("update_check", std::move(p));
}

UpdateCheck update_check_override() {
  std::lock_guard lock(g_hooks_lock);
  return g_check_override;
}

Result<UpdateInfo> run_update_check(bool include_beta) {
  {
    std::lock_guard lock(g_hooks_lock);
    // The replacement runs with the lock held, so it must not call the functions here that take
    // g_hooks_lock.
    if (g_check_override) return g_check_override(include_beta);
  }
  auto kind = detect_distribution();
  if (!kind) return Error{kind.error()};
  auto r = check_for_update(include_beta, *kind);
  // Stamped after a failed check as well, but not when the kind could not be told, since that
  // returned earlier.
  stamp_last_check();
  return r;
}

Result<nlohmann::ordered_json> check_update(std::optional<bool> include_beta) {
  if (auto refused = refuse_if_packaged()) return Error{*refused};
  const UpdateState now = update_state_snapshot();
  // In these phases the slot belongs to a download or an install. The caller gets the release
  // already there, and publishing "checking" would wipe it.
  if (now.phase == phase::kReady || now.phase == phase::kApplying || now.phase == phase::kDownloading) {
    if (now.info) return write_update_info(*now.info);
    return Error{kBusyText};
  }
  publish_update_state(plain(phase::kChecking));
  const auto started = std::chrono::steady_clock::now();
  auto outcome = tasks::await_blocking<Result<UpdateInfo>>([include_beta]() -> Result<UpdateInfo> {
    // The stored setting is read on the worker, and just when the caller gave no choice.
    const bool beta = include_beta ? *include_beta : settings::load_settings().update_include_beta;
    return run_update_check(beta);
  });
  if (!outcome) return Error{"检查更新任务异常: " + outcome.error()};
  Result<UpdateInfo>& result = *outcome;
  report_update_check("manual", started, result);
  if (result) {
    UpdateState s = plain(result->has_update ? phase::kChecked : phase::kCompleted);
    s.info = *result;
    publish_update_state(s);
    return write_update_info(*result);
  }
  UpdateState s = plain(phase::kFailed);
  s.error = result.error();
  publish_update_state(s);
  return Error{result.error()};
}

nlohmann::ordered_json get_update_state() { return write_update_state(update_state_snapshot()); }

Status start_update_download() {
  if (auto refused = refuse_if_packaged()) return refused;
  const UpdateState now = update_state_snapshot();
  if (now.phase == phase::kDownloading || now.phase == phase::kReady) return std::string("更新已在下载或已完成下载");
  // Also catches a start during a check, because the checking state has no info.
  if (!now.info) return std::string("请先检查更新");
  if (!now.info->has_update) return std::string("当前已是最新版本");
  start_download(*now.info);
  return std::nullopt;
}

Status resume_update_download() {
  const UpdateState now = update_state_snapshot();
  if (now.phase != phase::kPaused && now.phase != phase::kFailed) return std::string("当前没有可继续的更新下载");
  // A failed check leaves no release behind, so it passes the phase test above and stops here.
  if (!now.info) return std::string("缺少更新信息，请重新检查更新");
  start_download(*now.info);
  return std::nullopt;
}

Status cancel_update_download() {
  const UpdateState now = update_state_snapshot();
  if (now.phase != phase::kDownloading) return std::string("当前没有正在进行的更新下载");
  cancel_current_download();
  // Read again after the cancel, so the paused state keeps the progress published up to then.
  UpdateState s = update_state_snapshot();
  s.phase = phase::kPaused;
  publish_update_state(s);
  return std::nullopt;
}

Status apply_update() {
  if (auto refused = refuse_if_packaged()) return refused;
  UpdateState now = update_state_snapshot();
  if (now.phase != phase::kReady) {
    spdlog::warn("[更新] apply_update 拒绝：当前阶段为 {}，需要 ready", now.phase);
    return std::string("更新尚未下载并校验完成");
  }
  if (!now.info) return std::string("缺少更新信息");
  auto kind = parse_kind(now.info->distribution_kind);
  spdlog::info("[更新] 用户手动触发安装 v{} (kind={})", now.info->latest_version,
               kind ? kind_log_name(*kind) : std::string_view(now.info->distribution_kind));
  // If the launch fails the state stays ready, and the command can be given again.
  if (auto err = launch_installer(now)) return err;
  now.phase = phase::kApplying;
  publish_update_state(now);
  std::function<void()> request;
  {
    std::lock_guard lock(g_hooks_lock);
    // Copied under the lock and called without it, so the callback may itself use these hooks.
    request = g_exit_request;
  }
  // Detached so the command can return at once; the request is captured by value because this
  // function's locals are gone by the time it runs.
  std::thread([request] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (request) request();
  }).detach();
  return std::nullopt;
}

void set_exit_request(std::function<void()> request) {
  std::lock_guard lock(g_hooks_lock);
  g_exit_request = std::move(request);
}

void set_update_check_for_tests(UpdateCheck check) {
  std::lock_guard lock(g_hooks_lock);
  g_check_override = std::move(check);
}

}  // namespace updater
