/*
 * Queues named events in memory and posts them as JSON batches while an endpoint is set and the
 * user consents. `send_event` appends under `g_mu`; `flush` takes batches out under the same lock
 * but posts without it, so events can be added during a slow request. Where both locks are needed,
 * `g_flush_mu` is taken before `g_mu`. Withdrawn consent empties the queue and changes
 * `g_forgotten`, which tells a flush in progress to let its batch go.
 */
#include "telemetry/analytics.h"

#include <chrono>
#include <deque>
#include <mutex>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "net/http.h"
#include "tasks/tasks.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/events.h"
#include "telemetry_vps/payload.h"

namespace telemetry::analytics {
namespace {

using json = nlohmann::json;

// Bounded like the ingest queue, so a long offline run costs little memory.
constexpr std::size_t kMaxHeld = 1000;
constexpr std::size_t kBatch = 100;
constexpr std::chrono::seconds kFlushEvery{60};

struct Held {
  std::string name;
  std::optional<json> props;
  std::string ts;
};

std::mutex g_mu;
std::deque<Held> g_held;
// One flush at a time keeps the endpoint's order the order of the events.
std::mutex g_flush_mu;
// Raised when the user withdraws consent (under g_mu): a batch on its way then is not put
// back for a later flush.
uint64_t g_forgotten = 0;

void forget_held() {
  std::lock_guard lock(g_mu);
  g_held.clear();
  ++g_forgotten;
}

// Registers the callback during static initialisation; the comma expression only gives the
// constant a value. It stands below the queue and its lock so that they are constructed first.
[[maybe_unused]] const bool g_forgets = (telemetry_vps::on_consent_withdrawn(forget_held), true);

bool channel_on() { return !telemetry_vps::analytics_url().empty() && telemetry_vps::consent_given(); }

std::string body_of(const std::vector<Held>& batch) {
  json events = json::array();
  for (const auto& h : batch) {
    json e{{"name", h.name}, {"ts", h.ts}};
    if (h.props) e["props"] = *h.props;
    events.push_back(std::move(e));
  }
  json body{{"app_version", telemetry_vps::kAppVersion}, {"device_id", telemetry_vps::device_id()},
            {"events", std::move(events)}};
  // Invalid UTF-8 in an event is replaced here, where the default handler would throw.
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

void send_event(const std::string& name, std::optional<json> props) {
  if (!channel_on()) return;
  std::unique_lock lock(g_mu, std::defer_lock);
  try {
    lock.lock();
  } catch (const std::system_error& e) {
    spdlog::warn("[遥测] analytics send_event 时 Mutex 中毒: {}", e.what());
    return;
  }
  while (g_held.size() >= kMaxHeld) g_held.pop_front();
  // Stamped when queued, so a late flush does not shift the event's time.
  g_held.push_back(Held{name, std::move(props), telemetry_vps::local_timestamp()});
}

std::size_t held_count() {
  std::lock_guard lock(g_mu);
  return g_held.size();
}

void flush() {
  std::lock_guard flushing(g_flush_mu);
  for (;;) {
    // Asked before each batch: a flush can take minutes, and the user may say no meanwhile.
    if (!channel_on()) {
      std::lock_guard lock(g_mu);
      g_held.clear();
      return;
    }
    std::vector<Held> batch;
    uint64_t forgotten = 0;
    {
      std::lock_guard lock(g_mu);
      const std::size_t n = std::min(kBatch, g_held.size());
      batch.assign(std::make_move_iterator(g_held.begin()), std::make_move_iterator(g_held.begin() + long(n)));
      g_held.erase(g_held.begin(), g_held.begin() + long(n));
      // Read under the lock that covers taking the batch, so a later withdrawal shows as a changed
      // number even if consent is given again before the request ends.
      forgotten = g_forgotten;
    }
    // 250 held events go out as 100, 100 and 50, and the fourth round ends here.
    if (batch.empty()) return;
    net::http::Request req;
    req.url = telemetry_vps::analytics_url();
    req.headers = {{"Content-Type", "application/json"}, {"X-App-Key", telemetry_vps::analytics_key()}};
    req.body = body_of(batch);
    req.timeout = std::chrono::seconds(15);
    req.user_agent = fmt::format("Vantrix/{}", telemetry_vps::kAppVersion);
    req.ca_file = telemetry_vps::test_ca_file();
    const auto res = net::http::post(req);
    // Other answers, such as 200, 302 or 404, finish with the batch, so one the endpoint refuses
    // cannot block those behind it.
    const bool retry_later =
        res.transport_error || res.status == 408 || res.status == 429 || res.status >= 500 || res.status < 200;
    if (!retry_later) {
      if (res.status >= 400) spdlog::debug("[遥测] analytics 端点拒收批次 status={}，批次已丢弃", res.status);
      continue;
    }
    std::lock_guard lock(g_mu);
    if (forgotten != g_forgotten) return;
    // Put back last to first: with [a, b] in the batch and [c] held, the queue becomes [a, b, c].
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) g_held.push_front(std::move(*it));
    while (g_held.size() > kMaxHeld) g_held.pop_back();
    return;
  }
}

// The exit signal ends the loop without a last flush here.
void flush_loop() {
  while (tasks::background_sleep(kFlushEvery)) flush();
}

}  // namespace telemetry::analytics
