/*
 * Builds the JSON body of an ingest request. event_envelope fills in the device, time and program
 * facts, the caller adds its events, usage or daily entries, and encode_body turns the record into
 * text. A standard exception thrown while encoding comes back as an Error instead of reaching the
 * caller.
 */
#include "telemetry_vps/payload.h"

#include "device_id/device_id.h"

#include <ctime>

#include <fmt/format.h>
#include <openssl/sha.h>

#include "common/base64.h"
#include "telemetry_vps/build_config.h"
#include "telemetry_vps/events.h"

namespace telemetry_vps {

using ordered = nlohmann::ordered_json;

Result<std::string> encode_body(const IngestPayload& p) {
  try {
    // ordered_json keeps insertion order, so the sequence of the assignments below is the order on
    // the wire; moving one changes the body.
    ordered body;
    // A uint8_t goes into the JSON as a number, so the default is written as 1 and not as a
    // character.
    body["schema"] = p.schema;
    body["device_id"] = p.device_id;
    body["ts"] = p.ts;
    if (p.app) body["app"] = ordered{{"version", p.app->version}, {"dist", p.app->dist}};
    if (p.tz_offset_min) body["tz"] = ordered{{"offset_min", *p.tz_offset_min}};
    if (p.device_profile) body["device_profile"] = *p.device_profile;
    if (!p.daily_active.empty()) {
      ordered list = ordered::array();
      for (const auto& d : p.daily_active) {
        list.push_back(ordered{{"active_date", d.active_date}, {"country_region", d.country_region},
                               {"session_count", d.session_count}, {"capture_count", d.capture_count},
                               {"record_count", d.record_count}, {"active_seconds", d.active_seconds}});
      }
      body["daily_active"] = std::move(list);
    }
    if (!p.events.empty()) {
      ordered list = ordered::array();
      for (const auto& e : p.events) {
        ordered item{{"id", e.id}, {"name", e.name}, {"props", e.props}};
        if (e.local_ts) item["local_ts"] = *e.local_ts;
        list.push_back(std::move(item));
      }
      body["events"] = std::move(list);
    }
    if (!p.usage.empty()) {
      ordered list = ordered::array();
      for (const auto& u : p.usage) list.push_back(ordered{{"stat_date", u.stat_date}, {"key", u.key}, {"count", u.count}});
      body["usage"] = std::move(list);
    }
    // Invalid UTF-8 in a caller's text is replaced rather than failing the whole batch.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return Error{fmt::format("序列化失败: {}", e.what())};
  }
}

std::string device_id() {
  // Worked out on the first call and kept until the process ends, an empty id included; the
  // language makes this initialisation safe across threads.
  static const std::string id = ::device_id::device_id();
  return id;
}

std::string distribution_name() { return "unknown"; }

IngestPayload event_envelope() {
  IngestPayload p;
  p.ts = local_timestamp();
  p.device_id = device_id();
  p.app = AppInfo{kAppVersion, distribution_name()};
  p.tz_offset_min = utc_offset_minutes(std::time(nullptr));
  return p;
}

}  // namespace telemetry_vps
