/*
 * Asks /proc about the running process and cuts paths as plain strings, without touching the file
 * system for the cutting.
 */
#include "process_info.h"

#include <fstream>
#include <system_error>

#include <unistd.h>

#include <filesystem>

namespace glyphex {

std::string ParentDir(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  // Skips a run of slashes: in "/a//b" `slash` is 3 and `keep` is 1, which gives "/a".
  const size_t keep = path.find_last_not_of('/', slash);
  if (keep == std::string::npos) return "/";
  return path.substr(0, keep + 1);
}

std::string ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return ParentDir(exe.string());
}

uint64_t ResidentMemoryMb() {
  // statm: total program size, then resident pages.
  std::ifstream statm("/proc/self/statm");
  uint64_t size_pages = 0;
  uint64_t resident_pages = 0;
  if (!(statm >> size_pages >> resident_pages)) return 0;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return 0;
  // The shift divides by 1 MiB and rounds down: 1000 pages of 4096 bytes give 3.
  return (resident_pages * static_cast<uint64_t>(page)) >> 20;
}

}  // namespace glyphex
