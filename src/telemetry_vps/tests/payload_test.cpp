/*
 * Pins the exact JSON text of an ingest body, the contents of a fresh event envelope, the device
 * id and the time zone offset. Bodies are compared as text and not as parsed JSON, because the
 * order of the keys is part of the check. The offset test changes the TZ of the whole process and
 * puts it back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "telemetry_vps/events.h"
#include "telemetry_vps/payload.h"
#include "device_id/device_id.h"

using namespace telemetry_vps;

TEST(IngestBody, KeysInTheEndpointsOrderAndEmptyPartsLeftOut) {
  IngestPayload p;
  p.device_id = "dev";
  p.ts = "2026-01-02 03:04:05";
  EXPECT_EQ(*encode_body(p), R"({"schema":1,"device_id":"dev","ts":"2026-01-02 03:04:05"})");

  p.app = AppInfo{"7.5.0", "unknown"};
  p.tz_offset_min = -210;
  p.daily_active.push_back({"2026-01-02", "DE", 1, 2, 3, 4});
  // Props keep ascending key order whatever order they were built in.
  p.events.push_back({"id-1", "ev", nlohmann::json{{"z", 1}, {"a", "x"}}, std::nullopt});
  // Empty props are still written as {}, while local_ts appears only for an event that has one.
  p.events.push_back({"id-2", "ev2", nlohmann::json::object(), "2026-01-02 03:04:05"});
  p.usage.push_back({"2026-01-02", "tool.pen", 9});
  EXPECT_EQ(*encode_body(p),
            R"({"schema":1,"device_id":"dev","ts":"2026-01-02 03:04:05","app":{"version":"7.5.0","dist":"unknown"},)"
            R"("tz":{"offset_min":-210},"daily_active":[{"active_date":"2026-01-02","country_region":"DE",)"
            R"("session_count":1,"capture_count":2,"record_count":3,"active_seconds":4}],)"
            R"("events":[{"id":"id-1","name":"ev","props":{"a":"x","z":1}},)"
            R"({"id":"id-2","name":"ev2","props":{},"local_ts":"2026-01-02 03:04:05"}],)"
            R"("usage":[{"stat_date":"2026-01-02","key":"tool.pen","count":9}]})");
}

TEST(IngestBody, EnvelopeCarriesTheProgramAndNothingToSend) {
  const IngestPayload p = event_envelope();
  EXPECT_EQ(p.schema, 1);
  ASSERT_TRUE(p.app);
  EXPECT_EQ(p.app->version, "7.5.0");
  EXPECT_TRUE(p.tz_offset_min.has_value());
  // "YYYY-MM-DD HH:MM:SS" has 19 characters.
  EXPECT_EQ(p.ts.size(), 19u);
  EXPECT_TRUE(p.carries_nothing());
}

TEST(DeviceId, IsTheRolloutsDeviceId) {
  // One id for the machine: what telemetry sends is what the staged rollout buckets.
  EXPECT_EQ(telemetry_vps::device_id(), ::device_id::device_id());
}

TEST(UtcOffset, WholeMinutesTruncatedTowardZero) {
  const char* old = std::getenv("TZ");
  // Copied at once, since setenv may invalidate the text getenv pointed to.
  const std::string saved = old ? old : "";
  const std::time_t at = 1767225600;  // 2026-01-01 00:00 UTC, no daylight saving anywhere below
  struct Case {
    const char* tz;
    int minutes;
  } cases[] = {{"Asia/Kathmandu", 345}, {"America/St_Johns", -210}, {"UTC", 0}};
  for (const auto& c : cases) {
    setenv("TZ", c.tz, 1);
    // localtime_r need not read TZ again by itself, so tzset makes the new zone count before the
    // offset is taken. St. John's is 3 h 30 min behind UTC here: -(3 * 60 + 30) = -210.
    tzset();
    EXPECT_EQ(utc_offset_minutes(at), c.minutes) << c.tz;
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}
