/*
 * Keeps the feedback invitation's version and day bookkeeping in the settings, and handles two
 * hand-overs made through small files. The bookkeeping rules are plain functions over a settings
 * record, with time and version passed in; a shared runner loads, applies and saves around them.
 * The reinstall marker is read at start and cleared, while the post-update file is written for
 * another process to find.
 */
#include "shell/startup_steps.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <glib.h>
#include <spdlog/spdlog.h>

#include "about/build_info.h"
#include "common/utf8.h"
#include "platform/fs.h"
#include "settings/settings_file.h"

namespace shell {
namespace {

// Without a dot, find gives npos and the whole text is the major part; "2.4.1" gives "2".
std::string_view major_part(std::string_view v) { return v.substr(0, v.find('.')); }

// A failed clock returns -1, which the cast would turn into an enormous time; it becomes 0
// instead.
uint64_t unix_now() {
  auto t = std::time(nullptr);
  return t > 0 ? static_cast<uint64_t>(t) : 0;
}

std::string local_today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Loads, and saves only when the step changed something; a failed save is ignored (the
// step runs again at the next start).
void run_step(const std::function<StepOutcome(settings::Settings&)>& step) {
  // The trial run on a loaded copy spares the file a write when nothing changes. The step then
  // runs again on the record being saved, so it must be repeatable, and the log lines come from
  // that second run.
  auto probe = settings::load_settings();
  if (!step(probe).changed) return;
  StepOutcome outcome;
  auto err = settings::update_settings([&](settings::Settings& s) { outcome = step(s); });
  if (err) return;
  if (outcome.info_line) spdlog::info("{}", *outcome.info_line);
  if (outcome.debug_line) spdlog::debug("{}", *outcome.debug_line);
}

}  // namespace

StepOutcome apply_feedback_version(settings::Settings& s, std::string_view version, uint64_t now) {
  StepOutcome out;
  if (s.feedback_prompted_version.empty()) {
    s.feedback_prompted_version = std::string(version);
    s.feedback_first_threshold = 7;
    out.changed = true;
    out.info_line = "[反馈] 首次安装，首次体验档 7 天";
    return out;
  }
  // Only equality is tested, so going back to an older version counts as a change too.
  if (s.feedback_prompted_version == version) return out;

  const std::string old_major(major_part(s.feedback_prompted_version));
  const std::string new_major(major_part(version));
  const bool major_changed = old_major != new_major;
  // With the clock set back before the last reset, the unsigned difference would wrap to a huge
  // value and end the cooldown; 0 keeps it running.
  const uint64_t since = now > s.feedback_last_major_reset ? now - s.feedback_last_major_reset : 0;
  // A stored 0 means no reset yet, so the first major change passes. A reset 100 days ago is
  // 8,640,000 seconds, still within the cooldown.
  const bool cooldown_over = s.feedback_last_major_reset == 0 || since >= kMajorResetCooldown;

  // Stored in every branch below, so a major change met during the cooldown is not made up for
  // once the cooldown ends.
  s.feedback_prompted_version = std::string(version);
  s.feedback_snooze_until = 0;
  s.feedback_submitted = false;
  s.feedback_first_asked = false;
  out.changed = true;
  if (major_changed && cooldown_over) {
    const uint32_t old_days = s.feedback_days_used;
    s.feedback_days_used = 0;
    s.feedback_last_active_date.clear();
    s.feedback_ignore_streak = 0;
    s.feedback_first_threshold = 7;
    s.feedback_quarter_idx = 0;
    s.feedback_last_major_reset = now;
    out.info_line = fmt::format("[反馈] 主版本升级 {} → {}，重启完整周期（原累积 {} 天）", old_major, new_major, old_days);
  } else if (major_changed) {
    s.feedback_first_threshold = 30;
    out.info_line = fmt::format("[反馈] 主版本升级 {} → {}（冷却期内，按次版本处理），保留累积 {} 天", old_major,
                                new_major, s.feedback_days_used);
  } else {
    s.feedback_first_threshold = 30;
    out.info_line = fmt::format("[反馈] 版本升级至 {}，保留累积 {} 天", version, s.feedback_days_used);
  }
  return out;
}

StepOutcome count_active_day(settings::Settings& s, std::string_view today) {
  StepOutcome out;
  if (s.feedback_last_active_date == today) return out;
  // Stays at the maximum instead of wrapping to 0; the date below is stored either way.
  if (s.feedback_days_used < std::numeric_limits<uint32_t>::max()) ++s.feedback_days_used;
  s.feedback_last_active_date = std::string(today);
  out.changed = true;
  out.debug_line = fmt::format("[反馈] 活跃天数 +1 → {} 天（{}）", s.feedback_days_used, today);
  return out;
}

void run_feedback_version_step() {
  // Read once, so that both runs of the step see the same time.
  const uint64_t now = unix_now();
  run_step([now](settings::Settings& s) { return apply_feedback_version(s, about::version(), now); });
}

void run_active_day_step() {
  const std::string today = local_today();
  run_step([&today](settings::Settings& s) { return count_active_day(s, today); });
}

void consume_reinstall_marker(const std::filesystem::path& exe_dir) {
  // An empty directory would turn the marker into a path relative to the working directory.
  if (exe_dir.empty()) return;
  const auto marker = exe_dir / "welcome.reset";
  std::error_code ec;
  // Links are not followed, so a dangling link still counts as a marker.
  if (std::filesystem::symlink_status(marker, ec).type() == std::filesystem::file_type::not_found || ec) return;
  // The setting is saved before the marker goes: if the save fails, the marker remains and the
  // next start tries again.
  if (auto err = settings::update_settings([](settings::Settings& s) { s.welcome_shown = false; })) {
    spdlog::warn("[欢迎] 重装标记复位 welcome_shown 失败: {}", *err);
    return;
  }
  // Removed as a file only: anything else of that name stays and is reported.
  if (::unlink(marker.c_str()) != 0) {
    spdlog::warn("[欢迎] 删除重装标记失败(下次启动会再复位一次，无害): {}", platform::errno_text(errno));
    return;
  }
  spdlog::info("[欢迎] 检测到重装标记，已复位欢迎卡（本次启动将重新弹出）");
}

void signal_post_update_ready() {
  const char* value = std::getenv("VANTRIX_POST_UPDATE_READY");
  if (!value || !utf8::is_valid(value)) return;
  std::string_view v(value);
  // The blank test does not trim: the file is opened under the value exactly as given.
  if (v.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos) return;
  std::ofstream out(value, std::ios::binary | std::ios::trunc);
  out << "ready";  // the waiting installer only looks for this text; a failure is its time-out
}

std::string session_bucket(uint64_t seconds) {
  // Upper bounds are exclusive: 59 gives "<1min", 60 gives "1-10min" and 3600 gives ">1h".
  if (seconds < 60) return "<1min";
  if (seconds < 600) return "1-10min";
  if (seconds < 3600) return "10-60min";
  return ">1h";
}

}  // namespace shell
