#pragma once
// Handing a verified package to whatever installs it. The running program cannot replace
// its own folder, so a copy of it runs in self-installer mode from the private temporary
// folder, waits for this process to end and replaces the folder. A Debian package is the
// package manager's to update: the program never runs one.
#include <filesystem>
#include <string>

#include "common/result.h"
#include "updater/update_state.h"

namespace updater {

inline constexpr const char* kHelperSwitch = "--vantrix-update-helper";
inline constexpr const char* kPostUpdateMarker = ".update-succeeded";

// "<log folder>/.update-succeeded".
Result<std::filesystem::path> post_update_marker_path();

// Where the downloaded digest list and its signature are kept beside a package.
std::filesystem::path signed_list_path(const std::filesystem::path& package);
std::filesystem::path signature_path(const std::filesystem::path& package);

// The package's digest again, the signature of its digest list, then the helper. Blocks
// about 0.5 s after a successful start.
Status launch_installer(const UpdateState& snapshot);

// At exit: a ready package is installed when the user chose silent installs.
void install_on_exit();

// The checks before anything starts (digest, signature); exposed for tests.
Status verify_before_install(const UpdateState& snapshot);

}  // namespace updater
