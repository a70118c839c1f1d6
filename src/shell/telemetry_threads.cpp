#include "shell/telemetry_threads.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "feedback/submit.h"
#include "settings/settings_file.h"
#include "shell/background_threads.h"
#include "shell/idle_gate.h"
#include "telemetry/analytics.h"
#include "telemetry/device_record.h"
#include "telemetry/startup_events.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/events.h"
#include "telemetry_vps/panic_note.h"
#include "telemetry_vps/payload.h"
#include "telemetry_vps/reports.h"
#include "telemetry_vps/sender.h"
#include "telemetry_vps/session.h"
#include "usage/counters.h"

namespace shell {

using namespace std::chrono_literals;

void load_telemetry_consent() { telemetry_vps::set_consent(settings::load_settings().telemetry_enabled); }

// Feedback goes out through the ingest channel as one request of its own, so that a
// submission is taken off the disk only once the endpoint has it; like every sender it needs
// the user's consent.
void install_feedback_channel() {
  feedback::install_channel(feedback::Channel{
      [] { return telemetry_vps::ingest_base_url().has_value() && telemetry_vps::consent_given(); },
      [](const nlohmann::json& props) -> Status {
        const auto base = telemetry_vps::ingest_base_url();
        if (!base || !telemetry_vps::consent_given()) return std::string("埋点管道未启用");
        telemetry_vps::IngestPayload payload = telemetry_vps::event_envelope();
        payload.events.push_back(telemetry_vps::new_event("feedback_submit", props));
        return telemetry_vps::send_ingest(*base, payload);
      },
      []() -> std::optional<feedback::SessionStart> {
        const auto started = telemetry_vps::session_started();
        if (!started) return std::nullopt;
        const auto elapsed = std::chrono::steady_clock::now() - started->at;
        return feedback::SessionStart{
            started->local_time,
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count())};
      }});
}

void start_telemetry_threads() {
  telemetry_vps::install_panic_note();
  // The device facts are collected only once no capture has been going on for a while, so
  // that the collection never competes with the first captures after a start.
  start_background_thread("app-started", [] {
    telemetry::app_started_thread();
    if (telemetry::device_profile_event_wanted() && wait_for_idle_gate("WMI/设备画像", 8s, 60s)) {
      telemetry::send_device_profile_event();
    }
  });
  start_background_thread("usage", usage::run_usage_thread);
  start_background_thread("session", [] {
    telemetry_vps::start_session();
    if (telemetry::device_record_wanted() && wait_for_idle_gate("会话/设备信息", 8s, 60s)) {
      telemetry::send_device_record();
    }
  });
  start_background_thread("analytics", telemetry::analytics::flush_loop);
}

void end_telemetry_session() {
  const uint64_t seconds = usage::session_seconds();
  if (auto base = telemetry_vps::ingest_base_url()) {
    telemetry_vps::build_summaries(*base, true);
    telemetry_vps::send_daily_active(seconds);
  }
  telemetry_vps::end_session(seconds);
}

void drain_usage_at_exit() { usage::drain_and_emit(); }

void send_app_exited(const std::string& session_bucket) {
  telemetry::analytics::send_event("app_exited", nlohmann::json{{"session_bucket", session_bucket}});
  telemetry::analytics::flush();
}

}  // namespace shell
