#pragma once
// The update preferences as one record for the pages (never the proxy password), the "new
// version" badge, and the end-of-life notice. All of it lives in the settings.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace updater {

nlohmann::ordered_json get_update_config();

// Each field that is present replaces its setting; the rest stay.
struct UpdateConfigChange {
  std::optional<bool> check_on_startup;
  std::optional<bool> interval_enabled;
  std::optional<uint32_t> interval_hours;  // stored within 1..720
  std::optional<bool> include_beta;
  std::optional<bool> auto_download;
  std::optional<bool> silent_install;
  std::optional<std::string> proxy_type;   // anything but "none", "system", "manual" is "system"
  std::optional<std::string> proxy_host;
  std::optional<uint16_t> proxy_port;
  std::optional<bool> proxy_needs_auth;
  std::optional<std::string> proxy_user;
  std::optional<std::string> proxy_pass;
};
Status save_update_config(const UpdateConfigChange& change);

std::string get_update_badge();
Status mark_update_seen();

nlohmann::ordered_json get_eol_notice();
Status dismiss_eol_notice();

}  // namespace updater
