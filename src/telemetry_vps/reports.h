#pragma once
// Statistics of feature calls and captures, error reports, and the summaries made of them.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace telemetry_vps {

// "model_load", "timeout", "quota", "network" or "other".
std::string classify_fail_reason(const std::string& error);

// Adds one report ({"feature": ..., "result": ..., ...}) to that feature's statistics.
void track_feature_call(const nlohmann::json& report);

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
