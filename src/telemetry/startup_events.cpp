/*
 * Reports a program start to analytics, preceded by an install event when the marker file in the
 * configuration folder is not there yet. Without consent or an analytics endpoint it returns
 * before touching the disk.
 */
#include "telemetry/startup_events.h"

#include <system_error>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "platform/folders.h"
#include "platform/fs.h"
#include "telemetry/analytics.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/payload.h"

namespace telemetry {

void app_started_thread() {
  // The marker would say "installed and reported" without anything reported.
  if (!telemetry_vps::consent_given() || telemetry_vps::analytics_url().empty()) return;
  // Without a configuration folder only "app_started" goes out.
  if (auto dir = platform::config_dir()) {
    (void)platform::create_dirs(*dir);
    std::error_code ec;
    const auto marker = *dir / ".installed";
    // An error from this check reads as no marker.
    if (!std::filesystem::exists(marker, ec)) {
      (void)platform::write_file_atomic(marker, "unknown");
      analytics::send_event("app_installed", nlohmann::json{{"dist", "unknown"}, {"device_id", telemetry_vps::device_id()}});
    }
  }
  analytics::send_event("app_started",
                        nlohmann::json{{"device_id", telemetry_vps::device_id()}, {"profile_status", "deferred"}});
  spdlog::debug("[启动错峰] app_installed/app_started 已独立提交，设备画像等待空闲门槛");
}

}  // namespace telemetry
