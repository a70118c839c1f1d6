#pragma once
// The commands pages can call: one table of every name with its mode, its arguments in
// reading order and its handler (commands.cpp). grep a command's name there to find its
// handler.
//
// Its one job: the program's features as pages reach them by name. The window the call came
// from plays no part; operations on the calling page's own window live in the shell's page
// operations (shell/page_ops.h), and what a hot key or the tray sets off in app actions
// (hotkeys/app_actions.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/args.h"
#include "bridge/call.h"

namespace bridge {

// Sync commands run on the main thread on the call path; async ones on the worker pool.
enum class Mode { Sync, Async };

struct Invocation {
  const Call& call;
  const Args& args;
};

using Handler = std::function<Reply(const Invocation&)>;

struct Command {
  std::string name;
  Mode mode;
  std::vector<ArgSpec> args;  // empty: the body is never looked at
  Handler handler;
};

const std::vector<Command>& command_table();

// Exact, case-sensitive lookup; nullptr for a name no command bears.
const Command* find_command(std::string_view name);

}  // namespace bridge
