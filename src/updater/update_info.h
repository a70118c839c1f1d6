#pragma once
// One release as seen from the running copy: what the release check answers.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace updater {

struct UpdateInfo {
  bool has_update = false;
  std::string current_version;
  std::string latest_version;
  std::string release_name;
  std::string release_notes;
  std::string published_at;
  std::string html_url;
  std::string asset_name;
  std::string asset_url;
  uint64_t asset_size = 0;
  std::string asset_sha256;
  bool prerelease = false;
  std::string distribution_kind;
  std::string severity = "recommended";
  std::string minimum_supported_version;
  bool eol = false;
  bool rollout_deferred = false;
  // Where the release's signed digest list lives; not part of the JSON form.
  std::string checksums_url;
};

// All seventeen keys, always, in declaration order.
nlohmann::ordered_json write_update_info(const UpdateInfo& info);

}  // namespace updater
