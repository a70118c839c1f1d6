#pragma once
// Semantic Versioning 2.0.0: the strict grammar, precedence, and build metadata as the last
// tie-break, so that two different versions never compare equal by accident.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace updater {

struct Version {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::vector<std::string> pre;    // identifiers after "-"
  std::vector<std::string> build;  // identifiers after "+"
};

// The whole text must be a version: three numbers without leading zeros, then the optional
// parts. Nothing is trimmed here.
Result<Version> parse_version(std::string_view text);

// The canonical text ("7.6.0", "7.6.0-rc.1+b.5"). Only characters of the grammar survive a
// parse, so this text is safe as a part of a file name.
std::string version_text(const Version& v);

// Precedence, then build metadata: none below some; identifiers compared as numbers (leading
// zeros ignored, then the shorter text first) or in ASCII order, numbers below words, and a
// longer list above its own prefix.
std::strong_ordering compare_versions(const Version& a, const Version& b);

// White space around the text removed, then every leading "v" or "V".
std::string_view strip_version_prefix(std::string_view text);

// The running version, which updates and telemetry declare.
inline constexpr const char* kRunningVersion = "7.5.0";

}  // namespace updater
