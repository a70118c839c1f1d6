/*
 * Turns one release record into a JSON object whose keys come out in the order written here,
 * because ordered_json keeps insertion order.
 */
#include "updater/update_info.h"

namespace updater {

nlohmann::ordered_json write_update_info(const UpdateInfo& i) {
  // A field is written even when it is empty, zero or false, so a reader judges by the value and
  // not by a missing key.
  return {{"has_update", i.has_update},
          {"current_version", i.current_version},
          {"latest_version", i.latest_version},
          {"release_name", i.release_name},
          {"release_notes", i.release_notes},
          {"published_at", i.published_at},
          {"html_url", i.html_url},
          {"asset_name", i.asset_name},
          {"asset_url", i.asset_url},
          {"asset_size", i.asset_size},
          {"asset_sha256", i.asset_sha256},
          {"prerelease", i.prerelease},
          {"distribution_kind", i.distribution_kind},
          {"severity", i.severity},
          {"minimum_supported_version", i.minimum_supported_version},
          {"eol", i.eol},
          {"rollout_deferred", i.rollout_deferred}};
}

}  // namespace updater
