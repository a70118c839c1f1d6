#pragma once
// The device record of a run: the device profile, extended with this user's choices and the
// install facts, goes once per process as the device profile of an ingest request; the plain
// profile goes as the analytics event "device_profile". Both are collected only once the
// program has settled (the callers wait in the idle gate first).
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace telemetry {

// "Intel", "AMD", "ARM" or "other", from the processor's brand text.
std::string cpu_vendor(const std::string& cpu_brand);

// "integrated", "discrete", "both" or "unknown", from the profile's adapter list.
std::string gpu_tier(const nlohmann::json& gpu_list);

// The two languages' first two bytes differ; both must be non-empty. A text without a whole
// two-byte prefix (too short, or cut inside a character) matches only another such text.
bool lang_mismatch(const std::string& display_language, const std::string& ui_language);

// The user's choices and the time zone the record adds to a profile.
struct SessionFacts {
  std::string language;  // the `language` setting
  bool autostart = false;
  int tz_offset_min = 0;
};
void add_session_keys(nlohmann::json& profile, const SessionFacts& facts);
// "primary_scale" and "max_screen_width", each only when the profile's text gives one.
void add_screen_keys(nlohmann::json& profile);

// Whether the session thread still has a device record to send: the ingest channel is on,
// the user agreed, and none went out in this process.
bool device_record_wanted();
// Collects, extends and sends the record; marks it sent when the endpoint took it.
void send_device_record();

// Whether the analytics channel takes the plain profile (it is on and the user agreed).
bool device_profile_event_wanted();
void send_device_profile_event();

}  // namespace telemetry
