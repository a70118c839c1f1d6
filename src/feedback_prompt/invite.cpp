/*
 * Decides when the user is invited to rate the program, shows the invitation and acts on the
 * button pressed. The thread asks `can_prompt_now` at each round, which judges the stored settings
 * together with the current time and the probes for activity. When it agrees, `show_invite`
 * records the invitation in the settings and then shows it, and the notification's buttons come
 * back through `on_invite_action`. The counters and dates live in the settings; the probes are the
 * only state kept in memory, behind a mutex.
 */
#include "feedback_prompt/invite.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "i18n/language.h"
#include "notify/host.h"
#include "notify/notices.h"
#include "settings/settings_file.h"
#include "tasks/tasks.h"

namespace feedback_prompt {
namespace {

// Days of use at which each quarter milestone falls due. `feedback_quarter_idx` is the position of
// the next one to ask about; 4 means none is left.
constexpr std::array<uint32_t, 4> kQuarters = {90, 180, 270, 365};
constexpr uint64_t kYear = 31'536'000;
constexpr uint64_t kGap = 1'814'400;      // 21 days
constexpr uint64_t kLongSnooze = 2'592'000;  // 30 days
constexpr uint64_t kIdleNeededMs = 180'000;
// Reported by `status` only. `can_prompt` has its own literal, where "more than 4" means the same
// five, so the two must change together.
constexpr uint32_t kBudgetMax = 5;

struct InviteTexts {
  const char* title;
  const char* body;
  const char* give;
  const char* snooze;
  const char* opt_out;
};
constexpr InviteTexts kEnglish = {"How would you rate Vantrix?", "Your feedback helps us improve the experience.",
                                  "Rate now", "Later", "Don't ask again"};
constexpr InviteTexts kChinese = {"您如何评价 Vantrix？", "您的反馈将帮助我们改进产品体验。", "立即评价", "稍后", "不再提醒"};

// A time ahead of `now`, as after the clock was set back, gives 0 instead of a huge unsigned
// difference. Such an entry therefore counts as recent.
uint64_t age(uint64_t now, uint64_t at) { return now > at ? now - at : 0; }

uint32_t recent_count(const settings::Settings& s, uint64_t now) {
  return static_cast<uint32_t>(std::count_if(s.feedback_prompt_history.begin(), s.feedback_prompt_history.end(),
                                             [now](uint64_t t) { return age(now, t) < kYear; }));
}

// Stops at the maximum, since wrapping to 0 would wipe out the streak and allow invitations again.
uint32_t sat_inc(uint32_t v) { return v < std::numeric_limits<uint32_t>::max() ? v + 1 : v; }

std::mutex& probes_mu() {
  static std::mutex m;
  return m;
}
// Use only while holding `probes_mu`. Until real probes are installed the idle time is unknown,
// and `can_prompt` refuses on that.
Probes& probes() {
  static Probes p{[] { return false; }, [] { return std::optional<uint64_t>(); }};
  return p;
}

Moment moment_now() {
  Probes p;
  {
    // The probes are copied under the lock and called after it is released, so a slow probe, or
    // one that calls `install_probes`, cannot block on this mutex.
    std::lock_guard lock(probes_mu());
    p = probes();
  }
  return {unix_now_secs(), p.busy(), p.idle_ms()};
}

}  // namespace

std::string debug_text(const Milestone& m) {
  return m.kind == Milestone::Kind::First ? "First" : fmt::format("Quarter({})", m.index);
}

std::string debug_text(const std::optional<Milestone>& m) {
  return m ? fmt::format("Some({})", debug_text(*m)) : "None";
}

// The first invitation goes before all quarters. Quarters passed in the meantime collapse into the
// latest: with 400 days and index 0 the loop moves on to 3, so one invitation is due, not four.
std::optional<Milestone> due_milestone(const settings::Settings& s) {
  const uint32_t threshold = s.feedback_first_threshold == 0 ? 7 : s.feedback_first_threshold;
  if (s.feedback_days_used >= threshold && !s.feedback_first_asked) return Milestone{};
  uint32_t i = s.feedback_quarter_idx;
  if (i >= kQuarters.size() || s.feedback_days_used < kQuarters[i]) return std::nullopt;
  while (i + 1 < kQuarters.size() && s.feedback_days_used >= kQuarters[i + 1]) ++i;
  return Milestone{Milestone::Kind::Quarter, i};
}

bool can_prompt(const settings::Settings& s, const Moment& m) {
  if (s.feedback_opt_out) return false;
  // Three recorded invitations without a submission end the invitations.
  if (s.feedback_ignore_streak > 2) return false;
  if (recent_count(s, m.now) > 4) return false;
  if (s.feedback_submitted) return false;
  if (m.now < s.feedback_snooze_until) return false;
  // A last prompt of 0 means there has been none. One that lies in the future still holds the
  // invitation back.
  if (s.feedback_last_prompt != 0 && m.now < s.feedback_last_prompt + kGap) return false;
  if (!due_milestone(s)) return false;
  if (m.busy) return false;
  return m.idle_ms && *m.idle_ms >= kIdleNeededMs;
}

void record_invite(settings::Settings& s, const Milestone& m, uint64_t now) {
  // The streak counts invitations shown, not ones known to be ignored; `on_submitted` sets it back
  // to 0.
  s.feedback_ignore_streak = sat_inc(s.feedback_ignore_streak);
  s.feedback_last_prompt = now;
  // Judged after the increment: the first invitation of a streak waits 21 days, later ones 30.
  s.feedback_snooze_until = now + (s.feedback_ignore_streak == 1 ? kGap : kLongSnooze);
  if (m.kind == Milestone::Kind::Quarter) {
    // Steps past the milestone asked about, and so past the ones collapsed into it: after
    // Quarter(3) the index is 4 and no quarter falls due again.
    s.feedback_quarter_idx = m.index + 1;
  } else {
    s.feedback_first_asked = true;
  }
  s.feedback_prompt_history.push_back(now);
  // Drops exactly the entries `recent_count` no longer counts, which keeps the list from growing
  // without end.
  std::erase_if(s.feedback_prompt_history, [now](uint64_t t) { return age(now, t) >= kYear; });
}

// An empty function leaves the probe already in place, so the two can be installed separately.
void install_probes(Probes p) {
  std::lock_guard lock(probes_mu());
  if (p.busy) probes().busy = std::move(p.busy);
  if (p.idle_ms) probes().idle_ms = std::move(p.idle_ms);
}

uint64_t unix_now_secs() {
  const auto t = std::chrono::system_clock::now().time_since_epoch();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(t).count();
  return s > 0 ? static_cast<uint64_t>(s) : 0;
}

bool can_prompt_now() { return can_prompt(settings::load_settings(), moment_now()); }

void show_invite(bool forced) {
  Milestone shown{};
  bool offer_opt_out = false;
  if (!forced) {
    // The milestone is worked out again from fresh settings and may be gone since `can_prompt_now`
    // agreed; then nothing is recorded or shown.
    const auto m = due_milestone(settings::load_settings());
    if (!m) return;
    shown = *m;
    const uint64_t now = unix_now_secs();
    // Recorded before showing: a notification that fails still counts.
    (void)settings::update_settings([&](settings::Settings& s) { record_invite(s, shown, now); });
    // "Don't ask again" appears from the 180-day milestone on, never on the first invitation, the
    // 90-day one or a forced one.
    offer_opt_out = shown.kind == Milestone::Kind::Quarter && shown.index >= 1;
  }
  const InviteTexts& t = i18n::effective_language() == 1 ? kChinese : kEnglish;
  notify::RichToast toast;
  toast.title = t.title;
  toast.body = t.body;
  toast.buttons = {{t.give, "give-feedback"}, {t.snooze, "snooze"}};
  if (offer_opt_out) toast.buttons.push_back({t.opt_out, "opt-out"});
  toast.on_action = on_invite_action;
  // The fallback has no buttons, so it can only inform; the milestone stays used up.
  if (auto err = notify::show_rich(toast)) {
    spdlog::warn("[反馈] 富 Toast 弹出失败，回落基础通知: {}", *err);
    (void)notify::show_plain(t.title, t.body);
    return;
  }
  spdlog::info("[反馈] 弹出邀请 Toast（里程碑 {}）", debug_text(shown));
}

void on_invite_action(const std::string& action_id) {
  if (action_id == "give-feedback") {
    if (auto err = notify::open_settings_at_event("settings-open-feedback", nullptr)) {
      spdlog::warn("[反馈] 打开设置窗口失败: {}", *err);
    }
    spdlog::info("[反馈] 用户点击「打分」，打开反馈表单");
  } else if (action_id == "opt-out") {
    (void)settings::update_settings([](settings::Settings& s) { s.feedback_opt_out = true; });
    spdlog::info("[反馈] 用户点击「不再提醒」，永久停止");
    notify::host().emit_all("feedback-opt-out-changed", true);
  } else {
    // "snooze" needs no work here, because `record_invite` stored the waiting time before the
    // notification appeared.
    spdlog::debug("[反馈] 用户忽略或稍后");
  }
}

void on_submitted() {
  (void)settings::update_settings([](settings::Settings& s) {
    s.feedback_ignore_streak = 0;
    s.feedback_submitted = true;
  });
  spdlog::info("[反馈] 用户提交反馈，连击归零，本轮停止");
}

nlohmann::ordered_json status() {
  const auto s = settings::load_settings();
  const uint64_t now = unix_now_secs();
  return nlohmann::ordered_json{
      {"opt_out", s.feedback_opt_out},
      {"days_used", s.feedback_days_used},
      {"ignore_streak", s.feedback_ignore_streak},
      {"submitted", s.feedback_submitted},
      {"first_asked", s.feedback_first_asked},
      {"first_threshold", s.feedback_first_threshold},
      {"quarter_idx", s.feedback_quarter_idx},
      {"recent_count", recent_count(s, now)},
      {"budget_max", kBudgetMax},
      {"due_milestone", debug_text(due_milestone(s))},
      {"can_prompt", can_prompt(s, moment_now())},
  };
}

Status set_opt_out(bool opt_out) {
  // An unchanged value is answered without writing the settings.
  if (settings::load_settings().feedback_opt_out == opt_out) return kOk;
  if (auto err = settings::update_settings([opt_out](settings::Settings& s) { s.feedback_opt_out = opt_out; })) return err;
  spdlog::info("[反馈] 设置页开关：反馈邀请已{}", opt_out ? "关闭" : "开启");
  return kOk;
}

void invite_thread() {
  using namespace std::chrono_literals;
  // A false answer from the sleep ends the thread, here and in the loop below.
  if (!tasks::background_sleep(300s)) return;
  do {
    if (can_prompt_now()) show_invite(false);
  } while (tasks::background_sleep(60s));
}

}  // namespace feedback_prompt
