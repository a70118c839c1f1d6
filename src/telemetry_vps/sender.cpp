/*
 * Delivers payloads to the ingest endpoint as signed POST requests and decides what becomes of
 * them. drain_and_send takes batches from the shared event queue, send_ingest encodes one payload
 * and tries it, and post_ingest signs it and sorts the answer into delivered, rejected or failed.
 * A 429 answer can leave a deadline in the shared state, and send_ingest refuses to start until it
 * has passed. The daily-active report takes the same path but bypasses the queue.
 */
#include "telemetry_vps/sender.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "net/http.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/events.h"

namespace telemetry_vps {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kTimeout{15};
// A Retry-After we cannot read, and the longest one we honour.
constexpr std::chrono::seconds kDefaultRetryAfter{60};
constexpr std::chrono::seconds kMaxRetryAfter{3600};
// A refused credential repeats on every request; the log says so once an hour.
constexpr std::chrono::minutes kRefusalLogInterval{60};

// INT64_MIN stands for "not logged yet"; 0 could be a real reading of the steady clock.
std::atomic<int64_t> g_last_refusal_log{INT64_MIN};

bool log_refusal_now() {
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
  int64_t last = g_last_refusal_log.load();
  // The marker is tested first because subtracting INT64_MIN from a non-negative time would
  // overflow.
  if (last != INT64_MIN && now - last < std::chrono::duration_cast<std::chrono::seconds>(kRefusalLogInterval).count()) {
    return false;
  }
  // When several threads get this far together, the exchange succeeds for one of them and the
  // others stay silent.
  return g_last_refusal_log.compare_exchange_strong(last, now);
}

std::chrono::seconds retry_after_seconds(const std::string& header) {
  // Only plain digits are read, so the date form of Retry-After falls back to 60 seconds.
  if (header.empty() || !std::all_of(header.begin(), header.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return kDefaultRetryAfter;
  }
  // Six digits always fit a long, so stol below cannot throw for range. "120" gives 120 seconds
  // and "7200" is held at 3600.
  if (header.size() > 6) return kMaxRetryAfter;
  return std::min(kMaxRetryAfter, std::chrono::seconds(std::stol(header)));
}

bool waiting_for_retry_after() {
  auto st = try_lock_state("retry_after");
  // Without the state the deadline is unknown, so the answer is to wait; a queued batch then
  // counts as failed and can be put back.
  if (!st) return true;
  auto& until = (*st)->retry_not_before;
  if (until && Clock::now() < *until) return true;
  until.reset();
  return false;
}

std::string unix_seconds_text() {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return std::to_string(std::max<int64_t>(0, secs));
}

}  // namespace

std::string sign(const std::string& key, const std::string& timestamp, const std::string& body) {
  const std::string message = timestamp + body;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), mac, &len);
  std::string hex;
  hex.reserve(len * 2);
  // Two digits for each byte keep leading zeros, so byte 10 becomes "0a" and the 32 bytes give 64
  // characters.
  for (unsigned int i = 0; i < len; ++i) hex += fmt::format("{:02x}", mac[i]);
  return hex;
}

PostOutcome post_ingest(const std::string& url, const std::string& body, const std::string& connect_address) {
  // Asked before each POST, since consent may be withdrawn between the first try and the one to
  // the fallback address.
  if (!consent_given()) return {Delivery::Failed, "未同意发送使用统计"};
  // The same text must go into the header and the signature; reading the clock twice could give
  // two different seconds. A second try gets its own timestamp and signature.
  const std::string timestamp = unix_seconds_text();
  net::http::Request req;
  req.url = url;
  req.headers = {{"Content-Type", "application/json"},
                 {"Authorization", fmt::format("Bearer {}", ingest_token())},
                 {"X-Timestamp", timestamp},
                 {"X-Signature", sign(ingest_signing_key(), timestamp, body)}};
  req.body = body;
  req.timeout = kTimeout;
  req.user_agent = fmt::format("Vantrix/{}", kAppVersion);
  req.connect_address = connect_address;
  req.ca_file = test_ca_file();
  const auto res = net::http::post(req);
  if (res.transport_error) return {Delivery::Failed, fmt::format("请求失败: {}", *res.transport_error)};
  const long s = res.status;
  if (net::http::is_success(s)) return {Delivery::Delivered, {}};
  const std::string status_text = "服务端错误 " + net::http::status_text(s);
  if (s == 408 || s == 429) {
    // The endpoint asks for the same batch later, not never: it stays queued.
    if (s == 429) {
      if (auto st = try_lock_state("retry_after")) (*st)->retry_not_before = Clock::now() + retry_after_seconds(res.retry_after);
    }
    return {Delivery::Failed, status_text};
  }
  // 408 and 429 have returned above, so what remains here are refusals that sending the same batch
  // again would not cure.
  if (s >= 400 && s <= 499) {
    if (s == 401 || s == 403) {
      if (log_refusal_now()) spdlog::warn("[遥测] 上报端点拒绝了凭据 status={}，批次已丢弃", s);
    } else {
      spdlog::debug("[遥测] 上报端点拒收批次 status={}，批次已丢弃", s);
    }
    return {Delivery::Rejected, {}};
  }
  return {Delivery::Failed, status_text};
}

Status send_ingest(const std::string& base_url, const IngestPayload& payload) {
  if (payload.carries_nothing()) return {};
  if (!consent_given()) return std::string("未同意发送使用统计");
  if (waiting_for_retry_after()) return std::string("服务端要求稍后重试");
  auto body = encode_body(payload);
  if (!body) return body.error();
  const std::string url = fmt::format("{}/v1/ingest", base_url);
  const auto first = post_ingest(url, *body);
  // A rejected payload also ends as success, which lets drain_and_send move on to the next batch
  // instead of putting this one back for good.
  if (first.delivery != Delivery::Failed) return {};
  const std::string fallback = ingest_fallback_address();
  const std::string host = net::http::url_host(base_url);
  if (!fallback.empty() && !host.empty() && base_url.find(host) != std::string::npos) {
    spdlog::warn("[网络] DNS解析失败，切换IP直连: 域名={} IP={} 原始错误={}", host, fallback, first.error);
    const auto second = post_ingest(url, *body, fallback);
    if (second.delivery != Delivery::Failed) return {};
    return second.error;
  }
  return first.error;
}

void drain_and_send(const std::string& base_url) {
  for (;;) {
    std::vector<IngestEvent> batch;
    {
      // The state is held only while the batch is taken out, so other threads can record events
      // during the request, which may take up to 15 seconds.
      auto st = try_lock_state("drain_and_send");
      if (!st) return;
      auto& q = (*st)->events;
      const size_t n = std::min(kBatchSize, q.size());
      batch.assign(std::make_move_iterator(q.begin()), std::make_move_iterator(q.begin() + static_cast<long>(n)));
      q.erase(q.begin(), q.begin() + static_cast<long>(n));
    }
    if (batch.empty()) return;
    IngestPayload payload = event_envelope();
    // Copied, not moved, because the batch is needed again if sending fails.
    payload.events = batch;
    // An empty Status means success.
    if (!send_ingest(base_url, payload)) continue;
    auto st = try_lock_state("drain_and_send");
    if (!st) return;
    auto& q = (*st)->events;
    // Pushing from last to first restores the order: a, b, c go in as c, b, a and stand again as
    // a, b, c, ahead of events recorded meanwhile. If the queue is then too long, the newest
    // events are dropped from the back.
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) q.push_front(std::move(*it));
    while (q.size() > kMaxQueued) q.pop_back();
    return;
  }
}

void send_daily_active(uint64_t session_seconds) {
  auto base = ingest_base_url();
  if (!base || !consent_given()) return;
  uint32_t captures = 0, records = 0, seconds = 0;
  if (auto st = try_lock_state("send_daily_active")) {
    auto& s = **st;
    // Each figure is the growth since the last report: a total of 12 with 9 already sent gives 3.
    // A total below its mark gives 0 instead of wrapping.
    captures = s.capture_count > s.sent_capture_count ? s.capture_count - s.sent_capture_count : 0;
    records = s.record_count > s.sent_record_count ? s.record_count - s.sent_record_count : 0;
    const uint64_t secs = session_seconds > s.sent_active_seconds ? session_seconds - s.sent_active_seconds : 0;
    seconds = static_cast<uint32_t>(std::min<uint64_t>(secs, UINT32_MAX));
    // The marks move while the state is still held, so a later call does not count the same
    // captures again.
    s.sent_capture_count = s.capture_count;
    s.sent_record_count = s.record_count;
    s.sent_active_seconds = session_seconds;
  }
  IngestPayload payload = event_envelope();
  payload.daily_active.push_back(DailyActiveEntry{today(), country_region(), 1, captures, records, seconds});
  (void)send_ingest(*base, payload);
}

}  // namespace telemetry_vps
