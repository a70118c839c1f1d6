/*
 * Accepts a user's feedback, limits it per day and delivers it in the background. submit checks
 * the channel, the quota and the fields, raises the day's count, stores the submission as a file
 * and starts a detached thread. That thread runs deliver_pending, which sends the waiting files
 * and removes those that went through. Separate mutexes guard the installed hooks, the quota and
 * the delivery. An enabled channel has to be installed before submit accepts anything.
 */
#include "feedback/submit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <spdlog/spdlog.h>

#include "i18n/language.h"
#include "platform/folders.h"
#include "platform/fs.h"

namespace feedback {
namespace {

constexpr std::array<std::string_view, 9> kSources = {"official_site", "search", "video_platform", "social_media",
                                                      "tech_community", "friend", "ai_recommend", "ms_store", "other"};
constexpr size_t kMaxChars = 2000;
// Compared with >=, so the longest address accepted has 254 bytes.
constexpr size_t kMaxEmailBytes = 255;

struct Hooks {
  Channel channel;
  std::function<void()> on_accepted;
};

std::mutex& mu() {
  static std::mutex m;
  return m;
}
Hooks& hooks() {
  static Hooks h;
  return h;
}

// Read afresh for every delivery: a send thread may outlive the channel it started with.
Channel current_channel() {
  std::lock_guard lock(mu());
  return hooks().channel;
}

// One delivery at a time, so that a file is never sent twice by two send threads.
std::mutex& delivery_mu() {
  static std::mutex m;
  return m;
}

// Strips ASCII white space only, and gives an empty string when nothing else is left. The end
// found is the last character to keep, hence the + 1: for " a " both positions are 1 and the
// length is 1.
std::string trim(std::string_view s) {
  const auto* ws = " \t\r\n\f\v";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

// Characters as Unicode scalar values: every byte that does not continue a sequence.
size_t chars(std::string_view s) {
  // Continuation bytes have the form 10xxxxxx. For "é", stored as C3 A9, C3 counts and A9 does
  // not, which gives 1; a Chinese character of three bytes also counts once.
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool email_form_ok(std::string_view e) {
  const auto at = e.find('@');
  // An empty string has no @, so the first test returns before back() is called on it.
  if (at == std::string_view::npos || at == 0 || e.back() == '.') return false;
  const auto next = e.find('@', at + 1);
  const auto domain = e.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
  return domain.find('.') != std::string_view::npos;
}

std::string local_time(const char* format, std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // The two formats in use need 19 and 10 characters plus the terminator; a longer format must
  // still fit in here.
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// Before the session record is made, the run counts as starting now.
SessionStart session_now(const Channel& channel) {
  if (channel.session) {
    if (auto s = channel.session()) return *s;
  }
  return {local_time("%Y-%m-%d %H:%M:%S", std::time(nullptr)), 0};
}

// Today's accepted count from the quota file; a missing or damaged file counts as none.
uint32_t count_today(const std::filesystem::path& file, const std::string& today) {
  auto text = platform::read_file(file);
  if (!text) return 0;
  // With exceptions turned off, damaged text gives a discarded value, which the is_object test
  // below refuses.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  // A count from another date is ignored, which is how the quota starts again at local midnight
  // without a reset.
  if (!j.is_object() || !j.contains("date") || !j["date"].is_string() || j["date"] != today) return 0;
  const auto& c = j["count"];
  if (!c.is_number_unsigned()) return 0;
  // Clamped before narrowing: a stored 4294967296 would otherwise wrap to 0 and open the quota
  // again.
  return static_cast<uint32_t>(std::min<uint64_t>(c.get<uint64_t>(), UINT32_MAX));
}

std::string shortest(double v) { return fmt::format("{}", v); }

// Formats the list for the log, for example Some(["friend", "search"]), or None without a list.
std::string source_debug(const std::optional<std::vector<std::string>>& s) {
  if (!s) return "None";
  std::vector<std::string> quoted;
  for (const auto& v : *s) quoted.push_back(fmt::format("\"{}\"", v));
  return fmt::format("Some([{}])", fmt::join(quoted, ", "));
}

Status keep_pending(const nlohmann::json& props) {
  auto dir = pending_dir();
  if (!dir) return dir.error();
  if (auto err = platform::create_dirs(*dir, 0700)) return err;
  // The name starts with the clock's tick count, so sorting by name puts older submissions first.
  // The number from the thread id helps to tell apart files made at the same tick.
  const auto name = fmt::format("{}-{}.json", std::chrono::system_clock::now().time_since_epoch().count(),
                                std::hash<std::thread::id>{}(std::this_thread::get_id()) % 100000);
  auto written = platform::write_new_file(*dir / name, props.dump(), 0600);
  if (!written) return written.error();
  return kOk;
}

}  // namespace

void install_channel(Channel channel) {
  std::lock_guard lock(mu());
  hooks().channel = std::move(channel);
}

void set_on_accepted(std::function<void()> f) {
  std::lock_guard lock(mu());
  hooks().on_accepted = std::move(f);
}

// Beside the quota file, not in the temporary folder: the runtime folder goes at log-out and
// /tmp at a reboot, and a submission must outlive both until the endpoint has it.
Result<std::filesystem::path> pending_dir() {
  auto data = platform::data_dir();
  if (!data) return Error{data.error()};
  return *data / "feedback-pending";
}

Result<std::filesystem::path> rate_file() {
  auto data = platform::data_dir();
  if (!data) return Error{data.error()};
  return *data / "feedback-rate.json";
}

// Trims the entries, drops unknown ones and returns the rest sorted without duplicates: " search",
// "friend", "search" and "x" become "friend" and "search". If nothing is left the answer is none,
// not an empty list.
std::optional<std::vector<std::string>> keep_known_sources(const std::optional<std::vector<std::string>>& given) {
  if (!given) return std::nullopt;
  std::vector<std::string> kept;
  for (const auto& v : *given) {
    std::string t = trim(v);
    if (std::find(kSources.begin(), kSources.end(), t) != kSources.end()) kept.push_back(std::move(t));
  }
  // unique removes only neighbouring duplicates, so the sort must come first.
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  if (kept.empty()) return std::nullopt;
  return kept;
}

Result<nlohmann::json> check(const Submission& s, const std::string& ui_lang, const SessionStart& session) {
  // NaN is neither below 0.5 nor above 5.0, so the range tests alone would let it through.
  if (!std::isfinite(s.score) || s.score < 0.5 || s.score > 5.0) return Error{"请先评分"};
  const std::string text = trim(s.text);
  if (text.empty()) return Error{"建议内容不能为空"};
  if (chars(text) > kMaxChars) return Error{"建议内容过长（最多 2000 字）"};
  const std::string email = trim(s.email);
  if (!email.empty()) {
    if (email.size() >= kMaxEmailBytes) return Error{"邮箱过长"};
    if (!email_form_ok(email)) return Error{"邮箱格式不正确"};
  }
  const auto sources = keep_known_sources(s.source);
  std::optional<std::string> detail;
  if (s.source_detail) {
    std::string d = trim(*s.source_detail);
    // A blank or overlong detail is left out and does not refuse the submission, unlike the text
    // and the email.
    if (!d.empty() && chars(d) <= kMaxChars) detail = std::move(d);
  }
  nlohmann::json props = {
      {"score", s.score},
      {"text", text},
      {"email", email},
      {"ui_lang", ui_lang},
      {"source", sources ? nlohmann::json(*sources) : nlohmann::json(nullptr)},
      {"source_detail", detail ? nlohmann::json(*detail) : nlohmann::json(nullptr)},
      {"session_started_at", session.local_time},
      {"session_elapsed_sec", session.elapsed_sec},
  };
  return props;
}

Result<uint32_t> submit(const Submission& s) {
  Hooks h;
  {
    std::lock_guard lock(mu());
    // The hooks are copied so that their callbacks run without the lock; one that installs a
    // channel would otherwise wait on itself.
    h = hooks();
  }
  if (!h.channel.enabled || !h.channel.enabled()) return Error{"埋点管道未启用"};

  // Two submissions at once must not both take the day's last place.
  static std::mutex quota_mu;
  // Held until submit returns, so reading and raising the count is one step. That includes
  // on_accepted, which therefore must not call submit.
  std::lock_guard quota(quota_mu);
  const std::string today = local_time("%Y-%m-%d", std::time(nullptr));
  auto file = rate_file();
  // Without a data folder there is no quota file: the submission goes on uncounted and the full
  // limit is returned as remaining.
  const uint32_t count = file ? count_today(*file, today) : 0;
  if (file && count >= kDailyLimit) {
    spdlog::warn("[反馈] 今日已达提交上限 {} 条，拒绝", kDailyLimit);
    return Error{fmt::format("已超过今日提交上限（{} 条），感谢你的参与，明天再见！", kDailyLimit)};
  }

  const SessionStart session = session_now(h.channel);
  auto props = check(s, std::string(i18n::language_code(i18n::effective_language())), session);
  if (!props) return Error{props.error()};

  // Only an accepted submission uses the day's quota.
  uint32_t remaining = kDailyLimit;
  if (file) {
    (void)platform::create_dirs(file->parent_path(), 0700);
    (void)platform::write_file_atomic(*file, nlohmann::ordered_json{{"date", today}, {"count", count + 1}}.dump(), 0600);
    // count is below the limit here, so the subtraction cannot wrap; the day's last accepted
    // submission returns 0.
    remaining = kDailyLimit - 1 - count;
  }
  // Despite its name, this holds a value when storing failed, and the thread below tests it in
  // that sense.
  const Status kept = keep_pending(*props);
  if (kept) spdlog::warn("[反馈] 暂存反馈失败，仅靠本次发送: {}", *kept);

  const auto& p = *props;
  spdlog::info("[反馈] 用户提交反馈：评分={} 字数={} 留邮箱={} 来源={} 本次运行={}s", shortest(s.score),
               chars(p["text"].get<std::string>()), !p["email"].get<std::string>().empty(),
               source_debug(keep_known_sources(s.source)), session.elapsed_sec);
  // Not kept on disk, the submission is sent from memory, once: the waiting ones only
  // ever come from the folder.
  std::thread([kept, props = *props] {
    if (kept) {
      // Released at the end of this block, before deliver_pending takes the same mutex; a thread
      // cannot lock a std::mutex twice.
      std::lock_guard delivery(delivery_mu());
      const Channel c = current_channel();
      if (c.enabled && c.enabled() && c.deliver) {
        if (auto err = c.deliver(props)) spdlog::warn("[反馈] 发送反馈失败: {}", *err);
      }
    }
    (void)deliver_pending();
  }).detach();
  // Runs on the caller's thread without waiting for the delivery, so it signals acceptance and not
  // arrival.
  if (h.on_accepted) h.on_accepted();
  return remaining;
}

// Returns how many submissions are still waiting after this attempt.
size_t deliver_pending() {
  std::lock_guard delivery(delivery_mu());
  const Channel c = current_channel();
  auto dir = pending_dir();
  if (!dir) return 0;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With an error code, a folder that does not exist yet gives an empty range instead of an
  // exception, so the count is 0.
  for (const auto& e : std::filesystem::directory_iterator(*dir, ec)) {
    if (e.is_regular_file(ec) && e.path().extension() == ".json") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  size_t waiting = files.size();
  if (!c.enabled || !c.enabled() || !c.deliver) return waiting;
  for (const auto& f : files) {
    auto text = platform::read_file(f);
    nlohmann::json props = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!props.is_object()) {
      std::filesystem::remove(f, ec);  // damaged: it can never be sent
      --waiting;
      continue;
    }
    if (auto err = c.deliver(props)) {
      spdlog::debug("[反馈] 发送反馈失败，保留待下次: {}", *err);
      // The first failure ends the round and leaves that file and the later ones in place. If the
      // second of three fails, the answer is 2.
      break;
    }
    // Removed only after delivery succeeded; if the program ends between the two steps, the file
    // is sent again next time.
    std::filesystem::remove(f, ec);
    --waiting;
  }
  return waiting;
}

}  // namespace feedback
