#pragma once
// The page commands that drive an update: check, download (start, resume, cancel), install,
// and the state; the guard for the Debian package, which the system's package manager
// updates; the usage event every check reports.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "updater/update_info.h"
#include "updater/update_state.h"

namespace updater {

inline constexpr const char* kBusyText = "更新任务正在进行中";

// The error of a copy the program must not update itself; nothing for the others (and when
// the kind cannot be told: the check says why then).
Status refuse_if_packaged();

// Queues "update_check" with the method ("manual" or "auto") and the outcome.
void report_update_check(const std::string& method, std::chrono::steady_clock::time_point started,
                         const Result<UpdateInfo>& result);
// The props of that event (everything but the region and proxy, which are read afresh).
nlohmann::json update_check_props(const std::string& method, std::chrono::milliseconds latency,
                                  const Result<UpdateInfo>& result);

// Blocking: run on a worker.
Result<nlohmann::ordered_json> check_update(std::optional<bool> include_beta);
nlohmann::ordered_json get_update_state();
Status start_update_download();
Status resume_update_download();
Status cancel_update_download();
// Starts the installer and, on success, asks the program to end 0.5 s later.
Status apply_update();

// How the program is asked to end after an installer started (the shell installs it).
void set_exit_request(std::function<void()> request);

// What a check runs, so tests can stand in for the release feed.
using UpdateCheck = std::function<Result<UpdateInfo>(bool include_beta)>;
void set_update_check_for_tests(UpdateCheck check);
Result<UpdateInfo> run_update_check(bool include_beta);
// The stand-in a test installed, if any.
UpdateCheck update_check_override();

}  // namespace updater
