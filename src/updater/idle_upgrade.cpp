/*
 * Acts on a ready update package once the user has been away long enough. A loop wakes every 30 s
 * and runs one cycle: it samples the probes, the update state and the stored settings, lets
 * idle_decision choose, then either installs through apply_update or counts a prompt in the
 * settings and shows it. A click on the prompt comes back later through on_ready_toast_action. The
 * probes are shared between threads and guarded by g_probe_lock.
 */
#include "updater/idle_upgrade.h"

#include <limits>
#include <mutex>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "notify/notices.h"
#include "settings/settings_file.h"
#include "tasks/tasks.h"
#include "updater/update_commands.h"

namespace updater {
namespace {

constexpr uint64_t kIdleThreshold = 180;
constexpr uint32_t kMostPrompts = 3;
constexpr uint64_t kPromptPause = 86400;

std::mutex g_probe_lock;
IdleProbes g_probes;

// Copies the probes under the lock and calls them after it is released, so a slow probe does not
// hold up install_idle_probes.
IdleMoment current_moment() {
  IdleProbes p;
  {
    std::lock_guard lock(g_probe_lock);
    p = g_probes;
  }
  IdleMoment m;
  m.busy = p.busy ? p.busy() : true;  // without a probe the program cannot tell: treat as busy
  const auto ms = p.idle_ms ? p.idle_ms() : std::nullopt;
  // Unknown idle time becomes 0 and so blocks both actions. Division rounds down: 179999 ms gives
  // 179, still under the threshold of 180.
  m.idle_seconds = ms ? *ms / 1000 : 0;
  m.now = uint64_t(std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count()));
  return m;
}

}  // namespace

void install_idle_probes(IdleProbes probes) {
  std::lock_guard lock(g_probe_lock);
  g_probes = std::move(probes);
}

// A version not prompted before is due at once, even inside an older version's pause; the same
// version needs fewer than three prompts and an expired pause. A result other than None implies
// that info is set, which the cycle relies on.
IdleAction idle_decision(const UpdateState& state, const settings::Settings& s, const IdleMoment& m) {
  if (state.phase != phase::kReady || !state.info || m.busy || m.idle_seconds < kIdleThreshold) return IdleAction::None;
  if (s.update_silent_install) return IdleAction::Install;
  const bool due = s.update_prompted_version != state.info->latest_version ||
                   (s.update_snooze_count < kMostPrompts && m.now >= s.update_snooze_until);
  return due ? IdleAction::Prompt : IdleAction::None;
}

void record_prompt(settings::Settings& s, const std::string& version, uint64_t now) {
  if (s.update_prompted_version != version) {
    s.update_prompted_version = version;
    s.update_snooze_count = 1;
  } else if (s.update_snooze_count < std::numeric_limits<uint32_t>::max()) {
    ++s.update_snooze_count;
  }
  // Recorded at 1000000, the same version is not due again before 1086400.
  s.update_snooze_until = now + kPromptPause;
}

// Index 1 selects the Chinese texts, all other indexes the English ones.
ReadyToastTexts ready_toast_texts(i18n::LanguageIndex language, const std::string& version, bool security) {
  if (language == 1) {
    return {fmt::format("Vantrix {} 已准备就绪", version),
            security ? "此版本包含安全修复，已在后台下载完成，建议立即重启完成更新。" : "已在后台下载完成，可立即重启完成更新。",
            "立即重启更新", "稍后"};
  }
  return {fmt::format("Vantrix {} is ready to install", version),
          security ? "This update includes security fixes and has finished downloading. Restarting now is recommended."
                   : "The update has finished downloading in the background.",
          "Restart to update", "Later"};
}

void idle_upgrade_cycle() {
  const IdleMoment m = current_moment();
  const UpdateState state = update_state_snapshot();
  settings::Settings s = settings::load_settings();
  switch (idle_decision(state, s, m)) {
    case IdleAction::None: return;
    case IdleAction::Install:
      spdlog::info("[更新] 空闲自动升级触发 v{}（空闲 {}s，全静默档）", state.info->latest_version, m.idle_seconds);
      if (auto err = apply_update()) spdlog::error("[更新] 空闲自动升级失败: {}", *err);
      return;
    case IdleAction::Prompt: break;
  }
  const std::string version = state.info->latest_version;
  uint32_t count = 0;
  (void)settings::update_settings([&](settings::Settings& st) {
    // Counted before the toast is shown, so one that fails to appear still uses up a prompt.
    record_prompt(st, version, m.now);
    count = st.update_snooze_count;
  });
  spdlog::info("[更新] 已弹第 {}/{} 次提示，{} 小时内不再主动弹", count, kMostPrompts, 24);
  const ReadyToastTexts t = ready_toast_texts(i18n::effective_language(), version, state.info->severity == "security");
  spdlog::info("[更新] 空闲提示弹出 v{}（空闲 {}s）", version, m.idle_seconds);
  notify::RichToast toast;
  toast.title = t.title;
  toast.body = t.body;
  toast.buttons = {{t.install, "install-update"}, {t.later, "snooze-update"}};
  toast.on_action = on_ready_toast_action;
  if (notify::show_rich(toast)) {
    spdlog::warn("[更新] 富 Toast 弹出失败，回落基础通知");
    (void)notify::show_plain(t.title, t.body);
  }
}

void idle_auto_upgrade() {
  while (tasks::background_sleep(std::chrono::seconds(30))) idle_upgrade_cycle();
}

void on_ready_toast_action(const std::string& action_id) {
  if (action_id == "install-update") {
    spdlog::info("[更新] 用户从提示中选择立即安装");
    // The install digests the package: off the event loop that delivered the click.
    tasks::spawn_blocking([] {
      if (auto err = apply_update()) spdlog::error("[更新] 从提示触发安装失败: {}", *err);
    });
    return;
  }
  // No snooze is stored here, because the pause already began when the prompt was recorded.
  spdlog::info("[更新] 用户未选择安装（action={}），保持已就绪待下轮", action_id.empty() ? "<无>" : action_id);
}

}  // namespace updater
