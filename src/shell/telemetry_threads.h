#pragma once
// Usage statistics at start and exit: the consent read, the three start-up threads and the
// exit's reports.
#include <string>

namespace shell {

void load_telemetry_consent();
// The start-up analytics thread, the usage thread, the session thread, and the analytics
// client's flush thread.
// Before the notices' threads, which deliver feedback left waiting by an earlier run.
void install_feedback_channel();
void start_telemetry_threads();
void end_telemetry_session();
void drain_usage_at_exit();
void send_app_exited(const std::string& session_bucket);

}  // namespace shell
