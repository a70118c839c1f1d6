/*
 * Reads and writes the update part of the settings file for the preferences, the badge and the
 * end-of-life notice. Nothing is cached: each query loads the settings afresh, and changes go
 * through settings::update_settings, whose error is handed back. The badge compares the found
 * version with the seen one, and the notice compares the running version with a stored threshold
 * and a stored dismissal.
 */
#include "updater/update_config.h"

#include <spdlog/spdlog.h>

#include "settings/settings_file.h"
#include "updater/distribution.h"
#include "updater/manifest.h"
#include "updater/version.h"

namespace updater {

nlohmann::ordered_json get_update_config() {
  const settings::Settings s = settings::load_settings();
  // The password is reported as present or absent and its text is left out, so this record can be
  // shown. The ordered type keeps the keys in the order written.
  return {{"check_on_startup", s.update_check_on_startup},
          {"interval_enabled", s.update_interval_enabled},
          {"interval_hours", s.update_interval_hours},
          {"include_beta", s.update_include_beta},
          {"auto_download", s.update_auto_download},
          {"silent_install", s.update_silent_install},
          {"last_check", s.update_last_check},
          {"proxy_type", s.update_proxy_type},
          {"proxy_host", s.update_proxy_host},
          {"proxy_port", s.update_proxy_port},
          {"proxy_needs_auth", s.update_proxy_needs_auth},
          {"proxy_user", s.update_proxy_user},
          {"proxy_has_pass", !s.update_proxy_pass.empty()}};
}

// An absent field leaves the stored value alone; an empty string in a text field replaces it.
Status save_update_config(const UpdateConfigChange& c) {
  return settings::update_settings([&](settings::Settings& s) {
    if (c.check_on_startup) s.update_check_on_startup = *c.check_on_startup;
    if (c.interval_enabled) s.update_interval_enabled = *c.interval_enabled;
    if (c.include_beta) s.update_include_beta = *c.include_beta;
    if (c.auto_download) s.update_auto_download = *c.auto_download;
    if (c.silent_install) s.update_silent_install = *c.silent_install;
    if (c.proxy_needs_auth) s.update_proxy_needs_auth = *c.proxy_needs_auth;
    if (c.proxy_host) s.update_proxy_host = *c.proxy_host;
    if (c.proxy_port) s.update_proxy_port = *c.proxy_port;
    if (c.proxy_user) s.update_proxy_user = *c.proxy_user;
    if (c.proxy_pass) s.update_proxy_pass = *c.proxy_pass;
    // Kept within 1 to 720 hours: 0 becomes 1 and 100000 becomes 720.
    if (c.interval_hours) s.update_interval_hours = *c.interval_hours == 0 ? 1 : std::min<uint32_t>(*c.interval_hours, 720);
    if (c.proxy_type) {
      const std::string& t = *c.proxy_type;
      s.update_proxy_type = (t == "none" || t == "system" || t == "manual") ? t : "system";
    }
  });
}

std::string get_update_badge() {
  const settings::Settings s = settings::load_settings();
  // With 7.6.0 both found and seen the badge is empty; a later find of 7.7.0 differs from the seen
  // version and shows again.
  if (s.update_found_version.empty() || s.update_found_version == s.update_seen_version) return {};
  return s.update_found_version;
}

Status mark_update_seen() {
  if (settings::load_settings().update_found_version.empty()) return std::nullopt;
  return settings::update_settings([](settings::Settings& s) {
    // Tested again on the settings being changed, which may differ from the copy loaded above.
    if (!s.update_found_version.empty()) s.update_seen_version = s.update_found_version;
  });
}

nlohmann::ordered_json get_eol_notice() {
  const std::string current = kRunningVersion;
  auto kind = detect_distribution();
  if (kind && *kind == DistributionKind::Deb) {
    return {{"show", false}, {"current_version", current}, {"eol_below_version", ""}};
  }
  const settings::Settings s = settings::load_settings();
  bool show = false;
  // Holds the version that was running at the dismissal, so the notice can come back once another
  // version runs.
  if (s.update_eol_dismissed_version != current) {
    auto running = parse_version(current);
    // The manifest parser yields a value for a threshold above the running version, so having one
    // is the answer: 7.5.0 against "v7.6.0" shows the notice, against "7.5.0" it does not.
    show = running && parse_manifest_version(*running, s.update_eol_below_version);
  }
  return {{"show", show}, {"current_version", current}, {"eol_below_version", s.update_eol_below_version}};
}

Status dismiss_eol_notice() {
  if (auto err = settings::update_settings([](settings::Settings& s) { s.update_eol_dismissed_version = kRunningVersion; })) {
    return err;
  }
  spdlog::info("[更新] 用户关闭 EOL 告知横幅（版本 {}）", kRunningVersion);
  return std::nullopt;
}

}  // namespace updater
