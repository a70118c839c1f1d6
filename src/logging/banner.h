#pragma once
// The start banner: the first lines of every log file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_info.h"

namespace logging {

inline constexpr int kRetentionDays = 15;

// What the program says about itself. The caller supplies it: the log sits below the areas
// that know the build and the process's rights.
struct ProgramIdentity {
  std::string version;
  std::string build_time;
  bool elevated = false;
};

struct BannerFacts {
  std::string version;
  std::string build_time;
  std::string executable;  // "<unknown>" when it cannot be found
  std::string working_dir;
  std::string os;
  std::string arch;
  bool elevated = false;
  std::string log_dir;
  platform::CpuSummary cpu;
  uint64_t memory_bytes = 0;
  std::optional<std::vector<platform::GpuInfo>> gpus;
  platform::MonitorSummary monitors;
  platform::MachineModel machine;
  platform::OsVersion os_version;
};

// Reads every other fact from this process and machine.
BannerFacts gather_banner_facts(const std::filesystem::path& log_dir, const ProgramIdentity& program);

std::vector<std::string> banner_lines(const BannerFacts& facts);

}  // namespace logging
