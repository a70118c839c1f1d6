/*
 * Fetches a release's manifest and merges it into an UpdateInfo the caller has already filled.
 * read_update_manifest yields a value only if download, parsing and schema check succeed;
 * rollout_covers then copies policy and notes across and may withdraw the offered update. The
 * end-of-life threshold also goes to the settings, outside the caller's objects.
 */
#include "updater/manifest.h"

#include <spdlog/spdlog.h>

#include "common/unicode_space.h"
#include "i18n/language.h"
#include "settings/settings_file.h"
#include "device_id/device_id.h"
#include "updater/rollout.h"
#include "updater/update_request.h"

namespace updater {

std::optional<UpdateManifest> read_update_manifest(const net::http::Request& base, const std::string& address) {
  net::http::Response got = update_get(base, address);
  // A reply such as 404 arrives without a transport failure, so it is turned into one here and the
  // test below covers both cases.
  if (got.failure == net::http::Failure::None && !net::http::is_success(got.status)) {
    got.error = "HTTP status " + net::http::status_text(got.status);
    got.failure = net::http::Failure::Status;
  }
  if (got.failure != net::http::Failure::None) {
    spdlog::debug("[更新] 拉取 {} 失败（回落既有流程）: {}", kManifestAsset, got.error);
    return std::nullopt;
  }
  auto manifest = read_update_manifest_text(got.body);
  if (!manifest) {
    spdlog::warn("[更新] 解析 {} 失败（回落既有流程）: {}", kManifestAsset, manifest.error());
    return std::nullopt;
  }
  // A manifest without schema_version keeps the default 0 and is refused here as well.
  if (manifest->schema_version != 1) {
    spdlog::warn("[更新] {} schema_version={} 不受支持（回落既有流程）", kManifestAsset, manifest->schema_version);
    return std::nullopt;
  }
  return std::move(*manifest);
}

bool parse_manifest_version(const Version& running, std::string_view text) {
  const std::string_view trimmed = unicode_space::trim(text);
  if (trimmed.empty()) return false;
  auto v = parse_version(strip_version_prefix(trimmed));
  if (!v) {
    spdlog::warn("[更新] {} 里的版本号 {} 无法解析: {}", kManifestAsset, text, v.error());
    return false;
  }
  // Strictly below: running 2.0.0 against the text "2.0.0" gives false.
  return compare_versions(running, *v) < 0;
}

RolloutContext current_rollout_context() {
  return {std::string(i18n::language_code(i18n::effective_language())), &::device_id::device_id};
}

void rollout_covers(UpdateInfo& info, const UpdateManifest& m, const Version& running, const RolloutContext& context) {
  info.severity = m.policy.severity;
  info.minimum_supported_version = m.policy.minimum_supported_version;
  info.eol = parse_manifest_version(running, m.policy.eol_below_version);

  // Stored only when it differs, so repeated checks with the same threshold cause no settings
  // update.
  if (settings::load_settings().update_eol_below_version != m.policy.eol_below_version) {
    (void)settings::update_settings([&](settings::Settings& s) { s.update_eol_below_version = m.policy.eol_below_version; });
  }

  if (!m.notes.empty()) {
    auto it = m.notes.find(context.language);
    // English stands in only for an absent entry. A blank one in the user's language leaves
    // info.release_notes as it was.
    if (it == m.notes.end()) it = m.notes.find("en");
    if (it != m.notes.end() && !unicode_space::is_blank(it->second)) info.release_notes = it->second;
  }

  const unsigned percentage = m.policy.rollout_percentage;
  if (!info.has_update || percentage > 99) return;
  const uint32_t bucket = rollout_bucket(context.device_id ? context.device_id() : std::string());
  // At 20 percent, bucket 19 keeps the update and bucket 20 defers it; at 0 no bucket passes.
  if (bucket < percentage) {
    spdlog::debug("[更新] 灰度已覆盖本机：桶号 {} < 放量 {}%", bucket, percentage);
    return;
  }
  spdlog::info("[更新] 灰度未覆盖本机：桶号 {} >= 放量 {}%，本次视为无更新（版本 {}）", bucket, percentage,
               info.latest_version);
  info.has_update = false;
  info.rollout_deferred = true;
}

}  // namespace updater
