#pragma once
// The documents the release check reads: the feed's release list, the local cache of that
// list with its ETag, and a release's update manifest. Reading is strict: an unknown key is
// skipped, but a repeated key, a missing required field, a null or a value of another type
// rejects the whole document.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "updater/version.h"

namespace updater {

struct GhAsset {
  std::string name;
  std::string browser_download_url;
  uint64_t size = 0;
};

struct GhRelease {
  std::string tag_name;
  std::string name;
  std::string body;
  bool prerelease = false;
  bool draft = false;
  std::string published_at;
  std::vector<GhAsset> assets;
  std::string html_url;
};

struct ReleaseCache {
  std::string etag;
  std::vector<GhRelease> releases;
};

struct ManifestLatest {
  std::string version;
};

struct ManifestPolicy {
  std::string severity = "recommended";
  std::string minimum_supported_version;
  std::string eol_below_version;
  uint8_t rollout_percentage = 100;
};

struct UpdateManifest {
  uint32_t schema_version = 0;
  ManifestLatest latest;
  ManifestPolicy policy;
  std::map<std::string, std::string> notes;  // language code -> notes; a repeated key: the last one
};

Result<std::vector<GhRelease>> read_release_list(std::string_view text);
Result<ReleaseCache> read_release_cache(std::string_view text);
Result<UpdateManifest> read_update_manifest_text(std::string_view text);

// Compact JSON, every field of every record in declaration order, no final newline.
std::string write_release_cache(const ReleaseCache& cache);

struct Candidate {
  Version version;
  GhRelease release;
};

// The releases that may be offered, in list order: drafts dropped, tags that are no version
// (after trimming and leading "v"s) dropped, flagged pre-releases only with `include_beta`.
std::vector<Candidate> release_candidates(std::vector<GhRelease> list, bool include_beta);

}  // namespace updater
