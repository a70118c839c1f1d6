#pragma once
// Whether a program file belongs to the system's package manager, which then alone updates it.
#include <filesystem>

namespace platform {

// True for a file under the distribution's own prefix (/usr, but not /usr/local, which is
// the administrator's own).
bool installed_by_package_manager(const std::filesystem::path& program);

}  // namespace platform
