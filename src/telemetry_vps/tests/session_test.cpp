/*
 * Checks the estimated length of a session that crashed and the moment noted as the start of the
 * running one. The duration is null when the text is not exactly a time or is not before now; the
 * other properties stay the same.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "telemetry_vps/session.h"

using namespace telemetry_vps;
using nlohmann::json;

TEST(CrashEstimate, DurationFromTheSessionFileToNow) {
  // The session text is local time, so the zone is fixed to make it comparable with the epoch
  // value of now.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t now = 1767225600 + 3600;  // 2026-01-01 01:00:00
  struct Case {
    const char* text;
    json duration;
  } cases[] = {
      {"2026-01-01 00:00:00", 3600},
      {"2026-01-01 00:59:30\n", 30},      // a trailing line end still reads
      {"2026-01-01 02:00:00", nullptr},   // a start in the future
      {"2026-01-01 01:00:00", nullptr},   // no time passed
      {"not a time", nullptr},
      {"", nullptr},
      {"2026-01-01 00:00:00 extra", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(crash_end_props(c.text, now),
              (json{{"end_reason", "crash"}, {"duration_sec", c.duration}, {"estimated", true}}))
        << c.text;
  }
}

TEST(SessionStarted, IsSetOnceAndKeepsTheFirstMoment) {
  telemetry_vps::note_session_started();
  const auto first = telemetry_vps::session_started();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->local_time.size(), 19u);
  telemetry_vps::note_session_started();
  const auto again = telemetry_vps::session_started();
  ASSERT_TRUE(again);
  // Two calls within one second would give the same local_time anyway; the finer steady clock
  // tells them apart.
  EXPECT_EQ(again->at, first->at);
  EXPECT_EQ(again->local_time, first->local_time);
}
