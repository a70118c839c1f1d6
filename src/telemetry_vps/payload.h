#pragma once
// The ingest request body: its record, its wire form, and the envelope every request starts
// from.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "telemetry_vps/ingest_state.h"

namespace telemetry_vps {

inline constexpr const char* kAppVersion = "7.5.0";

struct AppInfo {
  std::string version;
  std::string dist;
};

struct DailyActiveEntry {
  std::string active_date;
  std::string country_region;
  uint32_t session_count = 0;
  uint32_t capture_count = 0;
  uint32_t record_count = 0;
  uint32_t active_seconds = 0;
};

struct UsageEntry {
  std::string stat_date;
  std::string key;
  uint64_t count = 0;
};

struct IngestPayload {
  uint8_t schema = 1;
  std::string device_id;
  std::string ts;
  std::optional<AppInfo> app;
  std::optional<int32_t> tz_offset_min;
  std::optional<nlohmann::json> device_profile;
  std::vector<DailyActiveEntry> daily_active;
  std::vector<IngestEvent> events;
  std::vector<UsageEntry> usage;

  bool carries_nothing() const {
    return !device_profile && daily_active.empty() && events.empty() && usage.empty();
  }
};

// Compact JSON with the keys in the order the endpoint reads them; absent and empty parts
// left out.
Result<std::string> encode_body(const IngestPayload& payload);

// A payload with the device, time, program and time-zone facts filled and every list empty.
IngestPayload event_envelope();

// 43 characters of URL-safe Base64: SHA-256 of the build's machine-id prefix and the
// machine's id; empty when the machine has no id.
std::string device_id();

// How this copy was installed, as the program knows it; "unknown" until it can tell.
std::string distribution_name();

}  // namespace telemetry_vps
