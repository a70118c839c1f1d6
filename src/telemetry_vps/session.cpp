/*
 * Tracks the start and end of a run and recognises a previous run that ended without a clean exit.
 * With an endpoint and consent, start_session leaves a file holding the start time, and
 * end_session removes it; a file found at the next start is therefore reported as a crash. The
 * queue order matters: the old run's end, its panic, then the new start.
 */
#include "telemetry_vps/session.h"

#include <ctime>
#include <mutex>
#include <system_error>

#include "platform/folders.h"
#include "platform/fs.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/events.h"
#include "telemetry_vps/panic_note.h"
#include "telemetry_vps/sender.h"

namespace telemetry_vps {

using json = nlohmann::json;

std::optional<std::filesystem::path> session_file_path() {
  auto dir = platform::config_dir();
  if (!dir) return std::nullopt;
  (void)platform::create_dirs(*dir);
  return *dir / ".session";
}

json crash_end_props(const std::string& session_text, std::time_t now) {
  json duration = nullptr;
  const auto first = session_text.find_first_not_of(" \t\r\n\v\f");
  if (first != std::string::npos) {
    const auto last = session_text.find_last_not_of(" \t\r\n\v\f");
    const std::string text = session_text.substr(first, last - first + 1);
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
    // strptime also accepts shorter forms such as "2024-1-5", so the length of 19 demands the full
    // layout. Text that fails leaves the duration null.
    if (end && *end == '\0' && text.size() == 19) {
      // -1 lets mktime work out whether daylight saving applied.
      tm.tm_isdst = -1;
      const std::time_t started = std::mktime(&tm);
      // Both ends as local wall-clock times, as the file was written.
      std::tm now_tm{};
      localtime_r(&now, &now_tm);
      now_tm.tm_isdst = -1;
      const std::time_t now_local = std::mktime(&now_tm);
      // A start of 10:00:00 and a present time of 10:05:30 on the same day give 330. A clock set
      // back leaves null, not a negative span.
      if (started != std::time_t(-1) && now_local > started) duration = static_cast<int64_t>(now_local - started);
    }
  }
  return json{{"end_reason", "crash"}, {"duration_sec", duration}, {"estimated", true}};
}

namespace {
std::mutex& started_mu() {
  static std::mutex m;
  return m;
}
std::optional<SessionStarted>& started_record() {
  static std::optional<SessionStarted> r;
  return r;
}
}  // namespace

void note_session_started() {
  std::lock_guard lock(started_mu());
  // The first call wins; later ones leave the recorded start as it is.
  if (!started_record()) started_record() = SessionStarted{local_timestamp(), std::chrono::steady_clock::now()};
}

std::optional<SessionStarted> session_started() {
  std::lock_guard lock(started_mu());
  return started_record();
}

void start_session() {
  note_session_started();
  // Until this point keep_panic_note drops what it is given.
  mark_app_ready();
  const auto base = ingest_base_url();
  if (!base || !consent_given()) {
    queue_panic_note();  // takes a note of the previous run away, queueing nothing
    return;
  }
  const auto path = session_file_path();
  if (path) {
    std::error_code ec;
    if (std::filesystem::exists(*path, ec)) {
      auto text = platform::read_file(*path, platform::ReadLimits{4096, std::chrono::seconds(2)});
      // Removed before the event is recorded. If the text could not be read, the crash is still
      // reported, with a null duration.
      std::filesystem::remove(*path, ec);
      record_event("session_end", crash_end_props(text ? *text : std::string(), std::time(nullptr)));
    }
    (void)platform::write_file_atomic(*path, local_timestamp());
  }
  // The panic that ended the previous run follows that run's end.
  queue_panic_note();
  record_event("session_start", json::object());
  drain_and_send(*base);
}

void end_session(uint64_t duration_sec) {
  if (auto base = ingest_base_url()) {
    uint32_t captures = 0, records = 0;
    // If the state cannot be had, the event still goes out with both counts at 0.
    if (auto st = try_lock_state("session_end")) {
      captures = (*st)->capture_count;
      records = (*st)->record_count;
    }
    record_event("session_end", json{{"end_reason", "clean_exit"}, {"duration_sec", duration_sec},
                                     {"capture_count", captures}, {"record_count", records}});
    drain_and_send(*base);
  }
  // Removed whatever the choice is now: a file from a run with consent must not be reported
  // as a crash later.
  if (auto path = session_file_path()) {
    std::error_code ec;
    std::filesystem::remove(*path, ec);
  }
}

}  // namespace telemetry_vps
