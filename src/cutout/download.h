#pragma once
// Downloading a model's file: mirrors first in mainland China, a ".part" file while it
// arrives, accepted only when its MD5 equals the catalogue's, then selected.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "cutout/catalogue.h"

namespace cutout {

inline constexpr const char* kProgressEvent = "cutout_download_progress";

// A source that cannot connect, or stops sending, is given up after these.
struct DownloadLimits {
  std::chrono::seconds connect{20};
  std::chrono::seconds stall{30};
};

// The file's MD5 as 32 lower-case hex characters; "读取文件失败: {}" when it cannot be read.
Result<std::string> file_md5_hex(const std::filesystem::path& path);

// The addresses to try in order for `url` when the user's locale is `locale`.
std::vector<std::string> download_sources(const std::string& url, const std::string& locale);

// Fetches and verifies the entry's file into its place. Blocking.
Status download_model(const CatalogueEntry& entry, const DownloadLimits& limits = {});

// The command's whole work for one entry: refuses a second download of the same model, runs
// the download on the blocking pool, then selects the model. Call from a worker thread.
Status download_and_select(const CatalogueEntry& entry, const DownloadLimits& limits = {});

}  // namespace cutout
