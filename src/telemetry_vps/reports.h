#pragma once
// Statistics of feature calls and captures, error reports, and the summaries made of them.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace telemetry_vps {

// "model_load", "timeout", "quota", "network" or "other".
std::string classify_fail_reason(const std::string& error);

// Adds one report ({"feature": ..., "result": ..., ...}) to that feature's statistics.
void track_feature_call(const nlohmann::json& report);

// One finished run of a text or AI feature (OCR, cut-out, erase, translation), as its
// statistics take it.
struct FeatureRun {
  FeatureRun(std::string feature_name, std::chrono::steady_clock::time_point start, uint64_t pixels,
             nlohmann::json own_keys = nlohmann::json::object())
      : feature(std::move(feature_name)), started(start), input_px(pixels), extra(std::move(own_keys)) {}

  std::string feature;
  std::chrono::steady_clock::time_point started;
  uint64_t input_px = 0;
  nlohmann::json extra = nlohmann::json::object();  // the feature's own keys
  std::string fail_reason;  // stands for the classified reason when a failure has a known cause
  // The run's own measure of its span in milliseconds, when it keeps one; its report then
  // carries that span rounded to the nearest millisecond instead of the time since `started`.
  std::optional<double> measured_ms;
};

// The report of a run that ended at `now`: "success" without `error`, else "fail" with the
// reason; latency in whole milliseconds (truncated, or the measured span rounded).
nlohmann::json feature_run_report(const FeatureRun& run, const Status& error,
                                  std::chrono::steady_clock::time_point now);

// Adds the run to its feature's statistics; costs a map update, never the network.
void report_feature_run(const FeatureRun& run, const Status& error);

template <class T>
void report_feature_run(const FeatureRun& run, const Result<T>& outcome) {
  report_feature_run(run, outcome ? kOk : Status(outcome.error()));
}

// Adds one capture to the capture statistics.
void record_capture(const std::string& region_kind, const std::string& source, const std::string& result,
                    uint32_t width, uint32_t height);

// Queues one "app_error" event. `message` is cut to 300 characters, with the user-name folder
// of any path hidden, as in the logs. Without `have_app`, dropped until the program is up.
void report_app_error(bool have_app, const std::string& kind, const std::string& module, const std::string& stage,
                      const std::string& message);

// The page's reports: "feature_call" and "perf_sample" only; anything else is dropped.
void vps_track(const std::string& name, const nlohmann::json& props);

// The summaries due (every two hours; at once when `force`), queued and then sent.
void build_summaries(const std::string& base_url, bool force);

nlohmann::json json_array_of_texts(const std::vector<std::string>& texts);

}  // namespace telemetry_vps
