#pragma once
// The shell's own operations that pages call directly (bridge.ts `op`): events to other
// pages, operations on the calling page's own window, dialogs and file access. With automation allowed (end-to-end
// tests only) a few test operations join them.
//
// Its one job: what needs the calling window and the windowing shell itself. Program features
// are commands (bridge/commands.h); what hot keys and the tray set off is app actions
// (hotkeys/app_actions.h).
#include <optional>
#include <string>
#include <vector>

#include "bridge/call.h"

namespace shell {

void run_page_op(const std::string& label, const std::string& op, const bridge::Json& args, bridge::ReplyFn reply);

// The operations whose bytes arrive as a raw request body on the call scheme (the call's
// name is the operation's). Takes the call and the reply only for those names; answers
// false, leaving both as they were, for any other.
bool run_raw_page_op(bridge::Call& call, bridge::ReplyFn& reply);
// Whether the raw-body operation the call names refuses it on its headers alone: the
// refusal text, or nullopt (also for a name that is no such operation).
std::optional<std::string> check_raw_page_op(const bridge::Call& call);

// The names pages may call: the JSON operations, and those that take a raw body. The test
// operations of end-to-end runs are not among them.
std::vector<std::string> page_op_names();
std::vector<std::string> raw_page_op_names();

}  // namespace shell
