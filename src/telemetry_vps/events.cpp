/*
 * Builds the events of the ingest channel and puts them on the bounded queue in the shared ingest
 * state; sending them is not done here. record_event checks the endpoint and consent, new_event
 * adds an id and the local time, and enqueue_event appends under the state lock. The daily sample
 * also needs mark_app_ready to have run and keeps its last date in the same state.
 */
#include "telemetry_vps/events.h"

#include <atomic>

#include <fmt/format.h>

#include "platform/locale.h"
#include "platform/random.h"
#include "telemetry_vps/config.h"

namespace telemetry_vps {
namespace {

std::atomic<bool> g_app_ready{false};

std::string format_local(const char* pattern) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  const size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

}  // namespace

std::string random_uuid() {
  unsigned char b[16];
  if (!platform::random_bytes(b, sizeof b)) return {};
  // Sets the version and variant bits: 0xFF becomes 0x4F here and 0xBF in b[8].
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += fmt::format("{:02x}", b[i]);
  }
  return out;
}

std::string local_timestamp() { return format_local("%Y-%m-%d %H:%M:%S"); }
std::string today() { return format_local("%Y-%m-%d"); }

int utc_offset_minutes(std::time_t at) {
  std::tm tm{};
  localtime_r(&at, &tm);
  // For 3:30 west of UTC, -12600 / 60 gives -210.
  return static_cast<int>(tm.tm_gmtoff / 60);
}

std::string country_region() {
  const std::string locale = platform::user_locale_name();
  const auto dash = locale.find('-');
  if (dash == std::string::npos) return {};
  return locale.substr(dash + 1, 15);
}

IngestEvent new_event(const std::string& name, nlohmann::json props) {
  return IngestEvent{random_uuid(), name, std::move(props), local_timestamp()};
}

void enqueue_event(IngestEvent event) {
  auto st = try_lock_state("enqueue_event");
  if (!st) return;
  auto& q = (*st)->events;
  while (q.size() >= kMaxQueued) q.pop_front();
  q.push_back(std::move(event));
}

void record_event(const std::string& name, nlohmann::json props) {
  if (!ingest_base_url() || !consent_given()) return;
  enqueue_event(new_event(name, std::move(props)));
}

void record_daily_perf_sample(nlohmann::json props) {
  if (!app_ready() || !ingest_base_url() || !consent_given()) return;
  const std::string date = today();
  {
    // The date is checked and set under one lock, so of two threads only one goes on. The lock
    // must end before enqueue_event, which takes the same non-recursive mutex.
    auto st = try_lock_state("perf_sample");
    if (!st || (*st)->last_perf_sample_date == date) return;
    (*st)->last_perf_sample_date = date;
  }
  enqueue_event(new_event("perf_sample", std::move(props)));
}

void mark_app_ready() { g_app_ready.store(true); }
bool app_ready() { return g_app_ready.load(); }

}  // namespace telemetry_vps
