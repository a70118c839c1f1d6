#pragma once
// The analytics side of a start: "app_installed" once per user, "app_started" every time.
namespace telemetry {

void app_started_thread();

}  // namespace telemetry
