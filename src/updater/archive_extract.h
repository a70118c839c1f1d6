#pragma once
// Unpacking a release archive into a staging folder with libarchive's secure flags: no
// absolute paths, no ".." parts, nothing written through a link. Entries that could still
// reach outside the folder (a link whose target leaves it, a device, a pipe) refuse the
// whole archive.
#include <filesystem>

#include "common/result.h"

namespace updater {

// Unpacks every entry of `archive` (any format and compression libarchive reads) under
// `staging`, which must exist. The working folder is changed while it runs and restored
// after: call it only where no other thread depends on the working folder.
Status extract_archive_secure(const std::filesystem::path& archive, const std::filesystem::path& staging);

}  // namespace updater
