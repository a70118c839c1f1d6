#pragma once
// Self-installer mode ("--vantrix-update-helper" as the first argument): a copy of the
// program in the private temporary folder that waits for the old program to end, replaces
// its folder with the verified package's content, and confirms that the new version starts.
// It keeps a log of its own; a failure's text also goes to the error file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "updater/distribution.h"

namespace updater {

inline constexpr const char* kHelperLogFile = "vantrix-update-helper.log";
inline constexpr const char* kHelperErrorFile = "vantrix-update-error.log";

struct HelperParams {
  DistributionKind kind = DistributionKind::Portable;
  std::string package;
  std::string program;
  uint32_t pid = 0;
  std::string version;
  std::string sha256;  // the package digest the launching program verified
};

// Positions 2 to 7 of the argument list, checked in order; the first failure's text.
Result<HelperParams> parse_helper_args(const std::vector<std::string>& args);

// One "[<seconds since 1970>] <message>" line in the helper log; failures are ignored.
void helper_log(std::string_view message);

// The whole mode; answers the exit status (0 success, 1 failure).
int run_self_installer(const std::vector<std::string>& args);

// Waits for the old program to end; "等待主程序退出超时，已取消更新" after `limit`.
Status wait_for_process_exit(uint32_t pid, std::chrono::milliseconds limit = std::chrono::seconds(120));

// The marker that tells the next start which version was installed.
void write_post_update_marker(const std::string& version);
std::optional<std::string> take_post_update_marker();

}  // namespace updater
