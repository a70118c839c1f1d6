/*
 * Joins the updates folder, version and asset name into one path. Both text parts are checked
 * before the join, and the joined path is then compared with the folder component by component.
 */
#include "updater/package_path.h"

#include <algorithm>

#include <fmt/format.h>

#include "updater/version.h"

namespace updater {
namespace fs = std::filesystem;
namespace {

bool plain_name(std::string_view name) {
  if (name.empty() || name.size() > 255 || name[0] == '.' || name[0] == '-') return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_' || c == '+';
    if (!ok) return false;
  }
  return true;
}

bool inside(const fs::path& dir, const fs::path& p) {
  auto d = dir.lexically_normal(), q = p.lexically_normal();
  auto [end, _] = std::mismatch(d.begin(), d.end(), q.begin(), q.end());
  // A folder written with a trailing slash ends in an empty component; a mismatch at that one
  // alone still counts as inside.
  if (end != d.end() && !(std::next(end) == d.end() && end->empty())) return false;
  return q != d;
}

}  // namespace

Result<fs::path> package_cache_path(const fs::path& updates_dir, std::string_view version, std::string_view asset_name) {
  auto v = parse_version(version);
  // Comparing with the regenerated text refuses a spelling that parses but is not canonical.
  if (!v || version_text(*v) != version) return Error{fmt::format("更新版本号无效: {}", version)};
  if (!plain_name(asset_name)) return Error{fmt::format("更新资产名无效: {}", asset_name)};
  fs::path p = updates_dir / std::string(version) / std::string(asset_name);
  if (!inside(updates_dir, p)) return Error{"更新文件路径越出更新目录"};
  return p;
}

}  // namespace updater
