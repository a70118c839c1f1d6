/*
 * Builds the device record, a JSON profile extended with session, graphics and screen facts, and
 * sends it to the ingest endpoint. `send_device_record` collects the profile, adds the derived
 * keys and marks the record as sent only after the send reported no error; `device_record_wanted`
 * then turns later calls away. A second path queues the profile as an analytics event, without the
 * keys added here. Both paths need consent and an endpoint of their own.
 */
#include "telemetry/device_record.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <initializer_list>
#include <string_view>

#include "device_profile/install_facts.h"
#include "device_profile/profile.h"
#include "settings/settings_file.h"
#include "telemetry/analytics.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/events.h"
#include "telemetry_vps/ingest_state.h"
#include "telemetry_vps/payload.h"
#include "telemetry_vps/sender.h"

namespace telemetry {
namespace {

using json = nlohmann::json;

std::string lower_ascii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool has_any(const std::string& text, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&text](const char* w) { return text.find(w) != std::string::npos; });
}

std::string text_at(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string_view trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n\v\f") - b + 1);
}

// A model number ("a770", "b580") marks a discrete Arc card.
bool has_model_number(const std::string& name) {
  // An 'a' or 'b' directly before a digit is enough, and only lower case matches. Writing `i + 1 <
  // size` instead of `i < size - 1` keeps an empty name from wrapping around.
  for (size_t i = 0; i + 1 < name.size(); ++i) {
    if ((name[i] == 'a' || name[i] == 'b') && name[i + 1] >= '0' && name[i + 1] <= '9') return true;
  }
  return false;
}

// Expects a lower-cased name. "intel arc graphics" is integrated, but "intel arc a770 graphics"
// has a model number and is not; "amd radeon graphics" is integrated, but "amd radeon rx 6600" is
// not.
bool integrated(const std::string& n) {
  if (has_any(n, {"uhd graphics", "hd graphics", "iris"})) return true;
  if (has_any(n, {"arc"}) && has_any(n, {"graphics"}) && !has_model_number(n)) return true;
  if (has_any(n, {"radeon"}) && has_any(n, {"graphics"}) && !has_any(n, {" rx"})) return true;
  return has_any(n, {"vega"}) && has_any(n, {"mobile"});
}

// Gives nothing for a text under two bytes, or when the third byte continues a UTF-8 character,
// since the cut would then split that character.
std::optional<std::string_view> two_byte_prefix(const std::string& text) {
  if (text.size() < 2) return std::nullopt;
  if (text.size() > 2 && (static_cast<unsigned char>(text[2]) & 0xC0) == 0x80) return std::nullopt;
  return std::string_view(text).substr(0, 2);
}

// The whole text must be a number that fits 32 bits: "+150" gives 150, while "150%", "-1" and
// "4294967296" give nothing. from_chars accepts no plus sign, so one is removed first.
std::optional<uint32_t> unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::string cpu_vendor(const std::string& cpu_brand) {
  const std::string b = lower_ascii(cpu_brand);
  if (has_any(b, {"intel"})) return "Intel";
  if (has_any(b, {"amd", "ryzen"})) return "AMD";
  if (has_any(b, {"snapdragon", "arm", "qualcomm"})) return "ARM";
  return "other";
}

std::string gpu_tier(const json& gpu_list) {
  if (!gpu_list.is_array() || gpu_list.empty()) return "unknown";
  bool seen_integrated = false, seen_discrete = false;
  for (const auto& adapter : gpu_list) {
    if (!adapter.is_object() || !adapter.contains("name") || !adapter["name"].is_string()) continue;
    const std::string name = lower_ascii(adapter["name"].get<std::string>());
    // Asked first, since an integrated "intel arc graphics" also contains "arc" and would
    // otherwise pass as discrete.
    if (integrated(name)) seen_integrated = true;
    else if (has_any(name, {"nvidia", "geforce", "quadro", "radeon", "arc"})) seen_discrete = true;
  }
  if (seen_integrated && seen_discrete) return "both";
  if (seen_discrete) return "discrete";
  if (seen_integrated) return "integrated";
  return "unknown";
}

bool lang_mismatch(const std::string& display_language, const std::string& ui_language) {
  if (display_language.empty() || ui_language.empty()) return false;
  // "zh-CN" and "zh" agree, "en-US" and "zh" differ, and so do "EN" and "en". Two texts without a
  // usable prefix compare as equal; one with and one without count as a mismatch.
  return two_byte_prefix(display_language) != two_byte_prefix(ui_language);
}

void add_session_keys(json& profile, const SessionFacts& facts) {
  const std::string ui_language(trim(facts.language));
  const std::string display = text_at(profile, "display_language");
  profile["ui_language"] = ui_language;
  profile["lang_mismatch"] = lang_mismatch(display, ui_language);
  profile["tz_offset_min"] = facts.tz_offset_min;
  profile["release_channel"] = "stable";
  profile["autostart_enabled"] = facts.autostart;
  profile["system_locale"] = display;
  profile["cpu_vendor"] = cpu_vendor(text_at(profile, "cpu_brand"));
  // Without a list the key is left out; the check also keeps `[]` from inserting a null
  // "gpu_list".
  if (profile.contains("gpu_list")) profile["gpu_tier"] = gpu_tier(profile["gpu_list"]);
}

void add_screen_keys(json& profile) {
  const std::string scales = text_at(profile, "screen_scales");
  // Only the first entry counts: "150,100" gives 150. Without a comma, find answers npos and the
  // whole text is taken. An entry such as "1.5" is no whole number and leaves the key out.
  if (auto scale = unsigned_decimal(trim(std::string_view(scales).substr(0, scales.find(','))))) {
    profile["primary_scale"] = *scale;
  }
  const std::string screens = text_at(profile, "screens");
  std::optional<uint32_t> widest;
  size_t from = 0;
  // For "1920x1080,2560x1440" the pieces start at 0 and 10; at the last one `comma` is the size,
  // 19, so `from` becomes 20 and the loop ends. Pieces without a readable width are passed over.
  while (from <= screens.size()) {
    const size_t comma = std::min(screens.find(',', from), screens.size());
    if (auto w = device_profile::resolution_width(std::string_view(screens).substr(from, comma - from))) {
      widest = std::max(widest.value_or(0), *w);
    }
    from = comma + 1;
  }
  if (widest) profile["max_screen_width"] = *widest;
}

bool device_record_wanted() {
  if (!telemetry_vps::ingest_base_url() || !telemetry_vps::consent_given()) return false;
  auto st = telemetry_vps::try_lock_state("device_profile_sent");
  // A state that cannot be locked counts as not sent yet, so the record goes out rather than being
  // withheld.
  return !st || !(*st)->device_profile_sent;
}

void send_device_record() {
  if (!device_record_wanted()) return;
  json profile = device_profile::build(device_profile::collect(), telemetry_vps::device_id());
  if (!profile.is_object()) return;
  const settings::Settings s = settings::load_settings();
  add_session_keys(profile, SessionFacts{s.language, s.autostart, telemetry_vps::utc_offset_minutes(std::time(nullptr))});
  device_profile::install_facts(profile);
  add_screen_keys(profile);
  // The user may have said no while the profile was being collected.
  const auto base = telemetry_vps::ingest_base_url();
  if (!base || !telemetry_vps::consent_given()) return;
  telemetry_vps::IngestPayload payload = telemetry_vps::event_envelope();
  payload.device_profile = std::move(profile);
  if (telemetry_vps::send_ingest(*base, payload)) return;  // dropped: no second try in this run
  if (auto st = telemetry_vps::try_lock_state("device_profile_sent")) (*st)->device_profile_sent = true;
}

bool device_profile_event_wanted() {
  return telemetry_vps::consent_given() && !telemetry_vps::analytics_url().empty();
}

void send_device_profile_event() {
  if (!device_profile_event_wanted()) return;
  // No sent mark is kept on this path: each call that passes the check hands over another event.
  analytics::send_event("device_profile", device_profile::build(device_profile::collect(), telemetry_vps::device_id()));
}

}  // namespace telemetry
