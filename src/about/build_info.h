#pragma once
// What this build is; fixed when the program is built.

namespace about {

inline constexpr const char* kProductName = "Vantrix";
inline constexpr const char* kChannel = "stable";

// The program version, "7.5.0" unless the build says otherwise.
const char* version();
// Local date and time of the build, "%Y-%m-%d %H:%M:%S".
const char* build_time();

}  // namespace about
