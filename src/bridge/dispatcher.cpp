/*
 * Looks a call up in the command table, decodes its arguments and folds the outcome into one
 * Reply, so a decoding error and a thrown std::exception reach the page the same way. A sync
 * command has replied by the time dispatch returns, while an async one replies later from its pool
 * task.
 */
#include "bridge/dispatcher.h"

#include <exception>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "bridge/args.h"
#include "bridge/commands.h"
#include "common/utf8.h"
#include "tasks/tasks.h"

namespace bridge {
namespace {

Reply run_command(const Command& cmd, const Call& call) {
  auto args = decode_args(cmd.name, cmd.args, call);
  if (!args) return Error{args.error()};
  try {
    return cmd.handler(Invocation{call, *args});
  } catch (const std::exception& e) {
    // A handler fault must still answer its page, and must not take the loop down.
    spdlog::error("[命令] {} 处理异常: {}", cmd.name, e.what());
    return Error{fmt::format("命令 {} 处理异常: {}", cmd.name, e.what())};
  }
}

}  // namespace

bool dispatch(Call call, ReplyFn reply) {
  const Command* cmd = find_command(call.name);
  if (!cmd) return false;
  if (cmd->mode == Mode::Sync) {
    reply(run_command(*cmd, call));
    return true;
  }
  // The task outlives this call, so it takes the call and the reply function with it; cmd stays a
  // bare pointer, which needs the command table entry to live until the task ends.
  tasks::spawn([cmd, call = std::move(call), reply = std::move(reply)] { reply(run_command(*cmd, call)); });
  return true;
}

std::string not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

std::string encode_error(std::string_view text) { return utf8::lossy(text); }

Result<std::string> encode_result(const Json& value) {
  try {
    return value.dump();
  } catch (const std::exception& e) {
    return Error{fmt::format("无法序列化命令结果: {}", e.what())};
  }
}

}  // namespace bridge
