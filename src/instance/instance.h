#pragma once
// One running instance per user. A later start hands its working directory and arguments
// to the running instance and ends; the running instance answers with a capture whose
// source is "relaunch".
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instance_channel.h"

namespace instance {

inline constexpr const char* kGuardName = "com.vantrix.app-si";
inline constexpr std::chrono::milliseconds kForwardTimeout{5000};
inline constexpr const char* kRelaunchSource = "relaunch";

// What a later start handed over.
struct Forward {
  std::string working_dir;
  std::vector<std::string> args;  // element 0 is that start's program path
  std::chrono::steady_clock::time_point received;  // the capture's trigger instant
};

// The message: a 4-byte little-endian count of fields, then each field (the working
// directory, then every argument) as a 4-byte little-endian length and its bytes.
std::string encode_forward(std::string_view working_dir, const std::vector<std::string>& args);
// Texts that are not valid UTF-8 come out with replacement characters. Nothing when the
// message is malformed.
std::optional<Forward> decode_forward(std::string_view message);

// The early forward of start-up: when an instance runs, hands it this start (waiting at
// most 5000 ms) and answers true; the caller then ends the process whether or not the
// hand-over worked. False when no instance runs. Also true when the guard's place cannot be
// used, so that whether an instance runs cannot be told: the start must not go on then
// either, or every start would become a running instance of its own.
bool forward_to_running(const std::vector<std::string>& args);

// The same hand-over without its log lines, for a caller whose log is not open yet: the
// outcome when an instance runs (or may run), nothing when none does. `log_hand_over`
// writes the lines.
std::optional<platform::DeliverOutcome> hand_over(const std::vector<std::string>& args);
void log_hand_over(const platform::DeliverOutcome& out);

enum class GuardOutcome {
  Holder,             // this process is the running instance now
  ForwardedToOther,   // another start took the guard first; this start was handed to it
  ForwardFailed,      // another start took the guard first but did not take this start
  Unguarded,          // no guard could be set up; the process runs without one
};

// Takes the single-instance guard and starts receiving forwards. Called once, as the shell
// is built. On ForwardedToOther or ForwardFailed the caller ends the process.
GuardOutcome acquire_guard(const std::vector<std::string>& args);

// Who answers forwards. The handler runs on the guard's listening thread and must not
// block: the shell hands the work to a task. Until a handler is installed, the
// first forward is held (each is logged) and handed to the handler as it is installed, on
// the installing thread.
void set_forward_handler(std::function<void(Forward)> handler);

// Gives the guard up, so that a restarted program becomes the running instance. Not from
// inside the forward handler.
void release();

}  // namespace instance
