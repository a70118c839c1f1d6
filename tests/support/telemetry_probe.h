#pragma once
// Turns the ingest and analytics channels on for a test (at endpoints nobody answers, so
// nothing leaves and what was reported stays to be read), with or without the user's consent,
// and reads what the reports left in the process-wide telemetry state.
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "telemetry_vps/config.h"
#include "telemetry_vps/ingest_state.h"

class TelemetryProbe {
 public:
  explicit TelemetryProbe(bool consent) {
    setenv("VANTRIX_TEST_INGEST_URL", "https://127.0.0.1:9", 1);
    setenv("VANTRIX_TEST_ANALYTICS_URL", "https://127.0.0.1:9/analytics", 1);
    telemetry_vps::set_consent(consent);
    *telemetry_vps::lock_state() = telemetry_vps::IngestState{};
  }
  ~TelemetryProbe() {
    telemetry_vps::set_consent(false);
    *telemetry_vps::lock_state() = telemetry_vps::IngestState{};
    unsetenv("VANTRIX_TEST_INGEST_URL");
    unsetenv("VANTRIX_TEST_ANALYTICS_URL");
  }
  TelemetryProbe(const TelemetryProbe&) = delete;
  TelemetryProbe& operator=(const TelemetryProbe&) = delete;

  std::vector<telemetry_vps::IngestEvent> queued() {
    auto st = telemetry_vps::lock_state();
    return {st->events.begin(), st->events.end()};
  }
  std::vector<telemetry_vps::IngestEvent> queued(const std::string& name) {
    std::vector<telemetry_vps::IngestEvent> out;
    for (auto& e : queued()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  std::map<std::string, telemetry_vps::FeatureStats> features() { return telemetry_vps::lock_state()->features; }
};
