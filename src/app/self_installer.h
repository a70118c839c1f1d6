#pragma once
// Self-installer mode ("--vantrix-update-helper" as the first argument): the front half
// that checks the parameters, keeps the self-installer log and reports a failure in the
// error file. Installing the package itself belongs to the updater and is not built yet.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace startup {

enum class UpdateKind { Nsis, Msi, Portable };

struct HelperParams {
  UpdateKind kind = UpdateKind::Nsis;
  std::string package;
  std::string program;
  uint32_t pid = 0;
  std::string version;
};

// Positions 2 to 6 of the argument list, checked in order; the first failure's text.
Result<HelperParams> parse_helper_args(const std::vector<std::string>& args);

// "Nsis", "Msi", "Portable".
const char* kind_log_name(UpdateKind kind);

// One "[<seconds since 1970>] <message>" line in "vantrix-update-helper.log" in the
// temporary folder; failures are ignored.
void helper_log(std::string_view message);

// The whole mode; answers the process exit status (0 success, 1 failure). A failure's
// text also replaces the content of "vantrix-update-error.log" in the temporary folder.
int run_self_installer(const std::vector<std::string>& args);

}  // namespace startup
