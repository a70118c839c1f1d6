#pragma once
// What a recording tells usage statistics: its start, its stop and its end as a
// "media_capture" record made of the properties kept from the start.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "recording/plan.h"

namespace recording {

// The properties of the recording's "media_capture" record known at its start.
nlohmann::json media_props(const Plan& plan, std::string_view h264_encoder);

// "<10s", "10-60s", "1-5min" or ">5min".
std::string duration_bucket(uint64_t seconds);

// The record of a finished, failed or discarded recording: the start's properties with the
// duration, the result and `extra` (which wins on equal keys).
nlohmann::json media_capture_record(const nlohmann::json& start_props, uint64_t duration_sec, const std::string& result,
                                    const nlohmann::json& extra = nlohmann::json::object());

void report_started(const Plan& plan, std::string_view h264_encoder);
// A stop, kept or discarded; a kept one also counts for the daily report.
void report_stopped(uint64_t duration_sec, bool discarded);
void report_media_capture(const nlohmann::json& start_props, uint64_t duration_sec, const std::string& result,
                          const nlohmann::json& extra = nlohmann::json::object());
// The end of a recording failed in its GIF pass ("gif_transcode") or its sound mux ("mux").
void report_failed(const nlohmann::json& start_props, uint64_t duration_sec, const std::string& stage,
                   const std::string& error);

}  // namespace recording
