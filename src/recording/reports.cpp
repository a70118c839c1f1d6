/*
 * Turns a recording's plan and outcome into JSON and passes it to two outlets, the analytics
 * events and the telemetry_vps records and counts. Nothing is stored here between calls: the
 * properties built at the start have to be kept by the caller and handed back as start_props when
 * the recording ends. A failure goes through the same record path as other endings, so its record
 * has the same shape plus the failed stage.
 */
#include "recording/reports.h"

#include "telemetry/analytics.h"
#include "telemetry_vps/events.h"
#include "telemetry_vps/ingest_state.h"
#include "telemetry_vps/reports.h"

namespace recording {

using json = nlohmann::json;

namespace {
// The X11 grab is the only screen input of the encoder here.
constexpr const char* kBackend = "x11grab";
}  // namespace

// region_kind tells what was asked for: region_given stays true for a malformed region that leaves
// the plan without an area.
json media_props(const Plan& plan, std::string_view h264_encoder) {
  return json{{"kind", plan.gif ? "record_gif" : "record_video"},
              {"format", plan.final_ext},
              {"quality", plan.quality},
              {"fps_target", plan.rate},
              {"video_encoder", video_encoder_name(plan, h264_encoder)},
              {"has_mic", plan.mic},
              {"has_speaker", plan.spk},
              {"region_kind", plan.region_given ? "custom_rect" : "fullscreen"}};
}

std::string duration_bucket(uint64_t seconds) {
  // Each limit belongs to the bucket above it: 9 gives "<10s", 10 and 59 give "10-60s", 60 gives
  // "1-5min" and 300 already gives ">5min".
  if (seconds < 10) return "<10s";
  if (seconds < 60) return "10-60s";
  if (seconds < 300) return "1-5min";
  return ">5min";
}

json media_capture_record(const json& start_props, uint64_t duration_sec, const std::string& result, const json& extra) {
  // Start properties that are not an object, null included, become an empty one; on an array or a
  // string the keyed assignments below would throw.
  json props = start_props.is_object() ? start_props : json::object();
  props["duration_sec"] = duration_sec;
  props["result"] = result;
  if (extra.is_object()) {
    // Runs after duration_sec and result are set, which is what lets an extra with one of those
    // names replace them.
    for (const auto& [key, value] : extra.items()) props[key] = value;
  }
  return props;
}

void report_started(const Plan& plan, std::string_view h264_encoder) {
  telemetry::analytics::send_event("record_started", json{{"format", plan.final_ext},
                                                          {"quality", plan.quality},
                                                          {"video_encoder", video_encoder_name(plan, h264_encoder)},
                                                          {"video_backend", kBackend},
                                                          {"has_system_audio", plan.spk},
                                                          {"has_mic", plan.mic},
                                                          {"fps", plan.rate},
                                                          {"is_region", plan.region_given},
                                                          {"is_gif", plan.gif}});
}

void report_stopped(uint64_t duration_sec, bool discarded) {
  telemetry::analytics::send_event("record_stopped", json{{"duration_bucket", duration_bucket(duration_sec)},
                                                          {"duration_sec", duration_sec},
                                                          {"discarded", discarded}});
  if (!discarded) telemetry_vps::count_record_stopped();
}

void report_media_capture(const json& start_props, uint64_t duration_sec, const std::string& result, const json& extra) {
  telemetry_vps::record_event("media_capture", media_capture_record(start_props, duration_sec, result, extra));
}

// The error text goes only into the app error report; the analytics event and the record carry
// just the stage.
void report_failed(const json& start_props, uint64_t duration_sec, const std::string& stage, const std::string& error) {
  telemetry::analytics::send_event("record_failed", json{{"stage", stage}});
  report_media_capture(start_props, duration_sec, "failed", json{{"fail_stage", stage}});
  telemetry_vps::report_app_error(true, "record_fail", "record", "encode", error);
}

}  // namespace recording
