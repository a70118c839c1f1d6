#pragma once
// The shell's own operations that pages call directly (bridge.ts `op`): events to other
// pages, operations on the calling page's own window, dialogs and file access. With automation allowed (end-to-end
// tests only) a few test operations join them.
#include <string>

#include "bridge/call.h"

namespace shell {

void run_page_op(const std::string& label, const std::string& op, const bridge::Json& args, bridge::ReplyFn reply);

}  // namespace shell
