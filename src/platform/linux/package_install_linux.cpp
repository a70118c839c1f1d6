/*
 * Judges by the path's text alone, without touching the disk: under /usr counts as packaged, under
 * /usr/local does not.
 */
#include "platform/package_install.h"

namespace platform {

bool installed_by_package_manager(const std::filesystem::path& program) {
  const std::filesystem::path p = program.lexically_normal();
  auto it = p.begin();
  if (it == p.end() || *it != "/") return false;
  if (++it == p.end() || *it != "usr") return false;
  return ++it != p.end() && *it != "local";
}

}  // namespace platform
