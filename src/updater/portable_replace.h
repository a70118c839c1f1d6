#pragma once
// Replacing the program folder with the package's content: unpack into a staging folder,
// check it, bring it beside the program folder, move the old folder aside, move the new one
// in, carry over what the user kept in the old folder, start the new program and wait for
// its "ready". Without that answer the new folder goes aside and the old one comes back.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"
#include "updater/distribution.h"

namespace updater {

// Told of each file as soon as it has been copied, with its new path.
using CopiedFile = std::function<void(const std::filesystem::path& target)>;

struct ReplaceSetup {
  std::filesystem::path package;
  std::filesystem::path program;  // "<program folder>/vantrix"
  std::string version;
  DistributionKind kind = DistributionKind::Portable;
  std::filesystem::path temp_dir;  // the private temporary folder
  uint32_t own_pid = 0;            // names the staging, incoming, backup and ready files
  int polls = 60;
  std::chrono::milliseconds poll_interval{500};
  // Each file of the new release copied beside the program folder (when the staging folder
  // is on another file system); lets a test stop the copy half-way.
  CopiedFile on_new_file;
};

Status apply_folder_update(const ReplaceSetup& setup);

// Copies a tree; links are copied as links, existing files overwritten. The first failure.
Status copy_dir_recursive(const std::filesystem::path& from, const std::filesystem::path& to,
                          const CopiedFile& on_file = {});

// Copies into `to` everything of `from` that `to` lacks, never replacing what is there.
Status carry_over_missing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace updater
