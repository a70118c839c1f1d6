// What the running process knows of itself, read from /proc.
#pragma once

#include <cstdint>
#include <string>

namespace glyphex {

// The folder of the running executable, without a trailing separator ("/" for the root).
// Empty when the executable's path cannot be read.
std::string ExecutableDir();

// `path` without its last component and the separators in front of it; "/" stays "/".
std::string ParentDir(const std::string& path);

// Resident memory in whole MiB, or 0 when it cannot be read.
uint64_t ResidentMemoryMb();

}  // namespace glyphex
