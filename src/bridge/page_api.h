#pragma once
// The TypeScript the pages compile against: every command's name with its argument keys
// and their types, and the names of the shell's page operations. The pages keep a copy
// (pages/shared/generated/commands.ts) that the build compares with this text, so a command
// renamed here stops the build instead of failing at a user's click.
#include <string>
#include <vector>

#include "bridge/commands.h"

namespace bridge {

struct PageApi {
  const std::vector<Command>& commands;
  std::vector<std::string> ops;      // JSON page operations (bridge.ts `op`)
  std::vector<std::string> raw_ops;  // page operations whose bytes go as a raw body (`rawOp`)
};

std::string page_api_typescript(const PageApi& api);

}  // namespace bridge
