#pragma once
// The decisions of the program's entry: which role this process takes, and the
// configuration step that runs on a thread of its own.
#include <optional>
#include <string>
#include <vector>

#include "platform/instance_channel.h"

namespace startup {

inline constexpr const char* kUpdateHelperSwitch = "--vantrix-update-helper";
inline constexpr const char* kPostUpdateSwitch = "--vantrix-post-update-ready";
inline constexpr const char* kPostUpdateVariable = "VANTRIX_POST_UPDATE_READY";
inline constexpr const char* kRegisterAdminSwitch = "--register-admin-task";
inline constexpr const char* kUnregisterAdminSwitch = "--unregister-admin-task";

// Self-installer mode: the switch as element 1, nowhere else.
bool is_self_installer(const std::vector<std::string>& args);

// The element after the first "--vantrix-post-update-ready" (element 0 included in the
// search); nothing when the switch is absent or last.
std::optional<std::string> post_update_value(const std::vector<std::string>& args);

enum class AdminSwitch { None, Register, Unregister };
// Register wins when both are present.
AdminSwitch admin_switch(const std::vector<std::string>& args);

// The program that `vantrix` becomes unless it hands its start to a running instance: it
// lies beside `vantrix` under this name.
inline constexpr const char* kFullProgramName = "vantrix-app";

// A start that a running instance may take over: neither the self-installer nor an
// admin-task switch.
bool may_hand_over(const std::vector<std::string>& args);

// The bootstrap log's steps around the admin switches and before the single-instance check,
// written by both roads of a start.
inline constexpr const char* kAdminSwitchesBefore = "admin CLI 前";
inline constexpr const char* kAdminSwitchesDone = "admin CLI 完成";
inline constexpr const char* kInstanceCheckBefore = "单实例检查前";

// The legacy data moved over, then the launch log opened; each step in the bootstrap log.
void migrate_and_open_log();

// A start that goes no further than the single-instance check ends here; its last lines
// should reach the file first. Answers the process's exit status: 0 when the running
// instance took the start over, 1 when nothing was handed over (the instance was busy or
// refused it) or when whether an instance runs cannot be told.
int end_after_forward(const platform::DeliverOutcome& outcome);

// The application's identity, settled before the shell is built.
struct AppConfig {
  std::string identifier;
  std::string product_name;
  std::string version;
};

// Builds the configuration on a thread with an 8 MiB stack while the caller waits. A
// thread that cannot be created is fatal; a build that fails prints one line to standard
// error and ends the process with status 101.
AppConfig build_app_config();

}  // namespace startup
