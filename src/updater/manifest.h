#pragma once
// A release's optional "update-manifest.json": the publisher's policy (severity, minimum and
// end-of-life versions, notes by language) and the staged rollout. It only ever adds to the
// plain check: any failure here leaves the check's answer as it was.
#include <optional>
#include <string>
#include <string_view>

#include "net/http.h"
#include "updater/release_records.h"
#include "updater/update_info.h"
#include "updater/version.h"

namespace updater {

inline constexpr const char* kManifestAsset = "update-manifest.json";

// One GET with the check's client; nothing (with a log line) on any failure or a schema
// other than 1.
std::optional<UpdateManifest> read_update_manifest(const net::http::Request& base, const std::string& address);

// True when `text` names a valid version above `running`.
bool parse_manifest_version(const Version& running, std::string_view text);

// What the rollout needs from outside, so that a test can name them.
struct RolloutContext {
  std::string language;                        // one of the 15 UI language codes
  std::string (*device_id)() = nullptr;        // computed only when the gate is reached
};
RolloutContext current_rollout_context();

// Applies the policy, the end-of-life threshold (also stored in the settings), the notes and
// the rollout gate to `info`.
void rollout_covers(UpdateInfo& info, const UpdateManifest& manifest, const Version& running,
                    const RolloutContext& context);

}  // namespace updater
