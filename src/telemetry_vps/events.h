#pragma once
// Ingest events: making them, queueing them, and the dates they carry.
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "telemetry_vps/ingest_state.h"

namespace telemetry_vps {

// Queues one event; dropped at once when the ingest channel is off or the user said no.
void record_event(const std::string& name, nlohmann::json props);

IngestEvent new_event(const std::string& name, nlohmann::json props);
// Appends at the back; a full queue drops its oldest event first.
void enqueue_event(IngestEvent event);

// A random version-4 UUID, lower-case and hyphenated; empty when the system's random source
// fails (the event then goes without an id rather than with a guessable one).
std::string random_uuid();

// Local wall-clock time "%Y-%m-%d %H:%M:%S" and local date "%Y-%m-%d".
std::string local_timestamp();
std::string today();
// The local offset from UTC in whole minutes, east positive, truncated toward zero.
int utc_offset_minutes(std::time_t at);
// The user's region (a two-letter country code) from the locale; empty when none is set.
std::string country_region();

// Queues a "perf_sample" at most once per local date, and only once the program is up; the
// date counts as done only when the event was queued.
void record_daily_perf_sample(nlohmann::json props);

// The process-wide application is up (its start-up threads run): reports that come without
// an application at hand go out from then on.
void mark_app_ready();
bool app_ready();

}  // namespace telemetry_vps
