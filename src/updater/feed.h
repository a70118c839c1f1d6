#pragma once
// The release feed check: which release this copy should be offered, and whether it is
// newer than the running version. Blocking; run it off the main thread.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "updater/distribution.h"
#include "updater/update_request.h"
#include "updater/manifest.h"
#include "updater/update_info.h"

namespace updater {

inline constexpr const char* kReleaseCacheFile = "release-cache.json";
inline constexpr const char* kChecksumsAsset = "checksums.txt";
inline constexpr const char* kNotConfigured = "更新源未配置：本构建没有设置发布仓库";

// Where releases come from: build settings, empty unless the build names them.
struct FeedSource {
  std::string release_host;  // the REST API's host (a port may follow)
  std::string web_host;      // the host assets are downloaded from
  std::string owner;
  std::string repo;
  bool configured() const { return !release_host.empty() && !web_host.empty() && !owner.empty() && !repo.empty(); }
  std::string feed_url() const;
  std::string download_prefix() const;
};
FeedSource build_feed_source();

// The package asset of a kind for the canonical version text and the beta suffix.
std::string package_asset_name(DistributionKind k, const std::string& version, bool prerelease);

// "<local data folder>/release-cache.json"; nothing when the folder is unknown.
std::optional<std::filesystem::path> release_cache_path();

// Everything a check uses from outside; the defaults are the program's own.
struct FeedCheck {
  FeedSource source;
  net::http::Request request;  // without a URL; see update_request
  std::optional<std::filesystem::path> cache;
  RolloutContext rollout;
  std::function<void(std::chrono::seconds)> wait;  // between attempts
};

Result<UpdateInfo> check_for_update_with(const FeedCheck& check, bool include_beta, DistributionKind kind);
Result<UpdateInfo> check_for_update(bool include_beta, DistributionKind kind);

// `update_last_check` := now in whole Unix seconds; a save failure is ignored.
void stamp_last_check();

}  // namespace updater
