/*
 * Makes the program's unattended update checks and acts on the outcome. Two thread bodies sleep
 * and then call auto_check(), one once and one hourly when the saved settings say a check is due.
 * A check stops early when an update is already in progress or the package manager is in charge.
 * Otherwise its result is reported, and a new version is saved, announced and then either
 * downloaded or published as a checked state.
 */
#include "updater/auto_check.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>

#include <spdlog/spdlog.h>

#include "events/events.h"
#include "settings/settings_file.h"
#include "tasks/tasks.h"
#include "updater/build_config.h"
#include "updater/distribution.h"
#include "updater/download.h"
#include "updater/feed.h"
#include "updater/update_commands.h"
#include "updater/update_state.h"

namespace updater {
namespace {

int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool timer_check_due(const settings::Settings& s, int64_t now) {
  if (!s.update_interval_enabled) return false;
  // Zero stands for "never checked", which is due at once.
  if (s.update_last_check == 0) return true;
  // Hours are held to 1..720: 0 becomes 1 and 1000 becomes 720. With 24 hours the interval is
  // 86400 seconds, so a last check at 1000 is due from 87400 on.
  const uint64_t hours = s.update_interval_hours == 0 ? 1 : std::min<uint32_t>(s.update_interval_hours, 720);
  const uint64_t interval = hours * 3600;
  // A clock set back behind the last check gives 0 elapsed, which keeps the unsigned subtraction
  // from wrapping.
  const uint64_t elapsed = (now < 0 || uint64_t(now) < s.update_last_check) ? 0 : uint64_t(now) - s.update_last_check;
  return elapsed >= interval;
}

bool release_host_reachable(const std::string& host_and_port, std::chrono::milliseconds limit) {
  std::string host = host_and_port, port = "443";
  // A test host names its port; the release host of a real build is a plain name.
  if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(':') == colon) {
    // Reached only with exactly one colon: "localhost:8443" is split, while an IPv6 literal with
    // several colons stays whole and uses port 443.
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return false;
  // A shallow copy: ai_addr still points into the list, so freeaddrinfo() has to wait until after
  // connect().
  const addrinfo first = *found;
  const int fd = socket(first.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  bool ok = false;
  if (fd >= 0) {
    int rc = connect(fd, first.ai_addr, first.ai_addrlen);
    if (rc == 0) {
      ok = true;
    } else if (errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, int(limit.count())) == 1) {
        int err = 0;
        socklen_t len = sizeof err;
        // POLLOUT also fires when the connection failed, so SO_ERROR decides. A poll timeout or
        // error leaves `ok` false.
        ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
    }
    close(fd);
  }
  freeaddrinfo(found);
  return ok;
}

void auto_check(const std::string& label) {
  const UpdateState now = update_state_snapshot();
  if (now.phase == phase::kReady || now.phase == phase::kDownloading || now.phase == phase::kChecking ||
      now.phase == phase::kApplying) {
    return;
  }
  const bool beta = settings::load_settings().update_include_beta;
  // When set, the override replaces distribution detection as well as the check itself.
  UpdateCheck check = update_check_override();
  if (!check) {
    auto kind = detect_distribution();
    if (!kind) {
      spdlog::warn("[更新] {}检查跳过: {}", label, kind.error());
      return;
    }
    if (*kind == DistributionKind::Deb) {
      spdlog::info("[更新] 软件包版：更新由系统包管理器接管，跳过{}检查", label);
      return;
    }
    // The kind is copied into the lambda because `kind` goes out of scope before the check runs.
    check = [k = *kind](bool b) { return check_for_update(b, k); };
  }
  const auto started = std::chrono::steady_clock::now();
  Result<UpdateInfo> result = check(beta);
  report_update_check("auto", started, result);
  if (!result) {
    spdlog::warn("[更新] {}检查失败: {}", label, result.error());
    UpdateState s = update_state_snapshot();
    // If an earlier check left release info, phase and info are kept and just the error is added;
    // otherwise the state is reset to offline.
    if (!s.info) {
      s = UpdateState{};
      s.phase = phase::kOffline;
    }
    s.error = result.error();
    emit_state_changed(s);
    return;
  }
  // Reached after every successful check, even one that finds nothing new; a failed check returns
  // before it.
  stamp_last_check();
  if (!result->has_update) return;
  const UpdateInfo& info = *result;
  (void)settings::update_settings([&](settings::Settings& st) { st.update_found_version = info.latest_version; });
  events::emit_all("update_available", info.latest_version);
  // Settings are read again because the user may have changed them while the check ran.
  if (!settings::load_settings().update_auto_download) {
    spdlog::debug("[更新] 自动下载已关闭，跳过");
  } else if (release_host_reachable(build_config::kReleaseHost, std::chrono::seconds(5))) {
    spdlog::info("[更新] {}发现新版 {}，开始静默下载", label, info.latest_version);
    start_download(info);
    // Returns so that the checked state below is not emitted over the download that was just
    // started.
    return;
  } else {
    spdlog::warn("[更新] GitHub 不可达（DNS/TCP 失败），跳过自动下载");
  }
  spdlog::info("[更新] {}发现新版 {}，跳过自动下载（用户关闭或计量连接）", label, info.latest_version);
  UpdateState s;
  s.phase = phase::kChecked;
  s.info = info;
  emit_state_changed(s);
}

void startup_check() {
  if (!tasks::background_sleep(std::chrono::seconds(12))) return;
  auto_check("启动");
}

void check_timer() {
  // The first look comes after a minute, later ones hourly, so a check runs at the first wake
  // after it falls due. A false result from the sleep ends the thread.
  if (!tasks::background_sleep(std::chrono::seconds(60))) return;
  do {
    if (timer_check_due(settings::load_settings(), unix_now())) auto_check("定时");
  } while (tasks::background_sleep(std::chrono::seconds(3600)));
}

}  // namespace updater
