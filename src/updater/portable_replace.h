#pragma once
// Replacing the program folder with the package's content: unpack into a staging folder,
// check it, move the old folder aside, move the new one in, carry over what the user kept
// in the old folder, start the new program and wait for its "ready". Without that answer
// the new folder goes aside and the old one comes back.
#include <chrono>
#include <filesystem>
#include <string>

#include "common/result.h"
#include "updater/distribution.h"

namespace updater {

struct ReplaceSetup {
  std::filesystem::path package;
  std::filesystem::path program;  // "<program folder>/vantrix"
  std::string version;
  DistributionKind kind = DistributionKind::Portable;
  std::filesystem::path temp_dir;  // the private temporary folder
  uint32_t own_pid = 0;            // names the staging, backup and ready files
  int polls = 60;
  std::chrono::milliseconds poll_interval{500};
};

Status apply_folder_update(const ReplaceSetup& setup);

// Copies a tree; links are copied as links, existing files overwritten. The first failure.
Status copy_dir_recursive(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies into `to` everything of `from` that `to` lacks, never replacing what is there.
Status carry_over_missing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace updater
