#include "migration/migration.h"

#include <sys/stat.h>

#include <chrono>
#include <set>
#include <utility>

#include <spdlog/spdlog.h>

#include "platform/folders.h"
#include "platform/fs.h"

namespace fs = std::filesystem;

namespace migration {
namespace {

using FolderId = std::pair<dev_t, ino_t>;

Status copy_tree(const fs::path& source, const fs::path& destination, std::set<FolderId>& seen) {
  struct stat st {};
  if (stat(source.c_str(), &st) != 0) return kOk;  // nothing to migrate
  // Folders are followed through links; a link that leads back up the tree would make the
  // copy endless, so each real folder is copied once.
  if (!seen.insert({st.st_dev, st.st_ino}).second) return kOk;
  if (auto err = platform::create_dirs(destination)) return err;

  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return ec.message() + ": " + source.string();
  for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) return ec.message() + ": " + source.string();
    const fs::path entry = it->path();
    const fs::path target = destination / entry.filename();
    std::error_code tec;
    if (fs::is_directory(entry, tec)) {
      if (auto err = copy_tree(entry, target, seen)) return err;
      continue;
    }
    struct stat existing {};
    if (lstat(target.c_str(), &existing) == 0) continue;  // the new tree's file wins
    // A copy cut short on an earlier start left its temporary file, never the name.
    platform::remove_stale_temp_files(target, std::chrono::minutes(1));
    if (auto copied = platform::copy_to_new_file(entry, target); !copied) {
      return copied.error() + ": " + entry.string();
    }
  }
  if (ec) return ec.message() + ": " + source.string();
  return kOk;
}

}  // namespace

Status migrate_data_dir(const fs::path& source, const fs::path& destination) {
  std::set<FolderId> seen;
  return copy_tree(source, destination, seen);
}

void migrate_legacy_data() {
  for (auto base : {platform::config_base(), platform::data_base()}) {
    if (!base) continue;
    fs::path source = *base / platform::kFormerAppId;
    fs::path destination = *base / platform::kAppId;
    if (auto err = migrate_data_dir(source, destination)) {
      spdlog::warn("[migration] failed to migrate {} to {}: {}", source.string(), destination.string(), *err);
    }
  }
}

}  // namespace migration
