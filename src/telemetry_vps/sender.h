#pragma once
// The signed sender of the ingest channel: one POST, one payload, the queue in batches, the
// daily-active report.
#include <cstdint>
#include <string>

#include "common/result.h"
#include "telemetry_vps/payload.h"

namespace telemetry_vps {

inline constexpr std::size_t kBatchSize = 25;

// HMAC-SHA-256 with the key's bytes as they stand over the timestamp text and the body, as
// 64 lower-case hexadecimal characters.
std::string sign(const std::string& key, const std::string& timestamp, const std::string& body);

// How the endpoint took one request.
enum class Delivery {
  Delivered,  // 2xx
  Rejected,   // a 4xx other than 408 and 429: the endpoint will never take this batch
  Failed,     // anything else: try again later
};
struct PostOutcome {
  Delivery delivery = Delivery::Failed;
  std::string error;  // for Failed
};

// One signed POST of `body` to `url`; `connect_address` (may be empty) stands in for the
// URL's host on the connection only.
PostOutcome post_ingest(const std::string& url, const std::string& body, const std::string& connect_address = {});

// Sends one payload, and once more to the fallback address when that is configured and the
// first try failed. A payload carrying nothing makes no request. Rejected counts as sent.
Status send_ingest(const std::string& base_url, const IngestPayload& payload);

// Sends the queue in batches of at most 25 until it is empty or a batch fails; a failed batch
// goes back to the front in its order.
void drain_and_send(const std::string& base_url);

// Reports the captures, recordings and session seconds since the last report.
void send_daily_active(uint64_t session_seconds);

}  // namespace telemetry_vps
