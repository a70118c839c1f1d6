#pragma once
// Session bookkeeping: ".session" holds the start of a running session, so a start that finds
// it knows the previous run did not exit cleanly.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace telemetry_vps {

// ".session" in the settings folder (created when missing); absent when that folder is unknown.
std::optional<std::filesystem::path> session_file_path();

// Properties of the "session_end" of a run that did not exit cleanly, from the text its
// ".session" held and the local time now.
nlohmann::json crash_end_props(const std::string& session_text, std::time_t now);

// When this run's session began, as the session thread first saw it. Set once; later calls
// keep the first moment, so every reader of the run's start agrees with ".session".
struct SessionStarted {
  std::string local_time;  // "%Y-%m-%d %H:%M:%S"
  std::chrono::steady_clock::time_point at;
};
void note_session_started();
std::optional<SessionStarted> session_started();

// The session thread's work: reports the previous session when it did not exit cleanly
// (and the panic that ended it, if one did), writes ".session", queues "session_start" and
// sends them at once.
void start_session();

// At a clean exit: queues "session_end", sends the queue and removes ".session".
void end_session(uint64_t duration_sec);

}  // namespace telemetry_vps
