/*
 * Keeps the custom-shot preferences within their bounds on the way in and on the way out. A page's
 * record is first parsed, then clamped when it is stored, and clamped once more when it is loaded
 * for a page.
 */
#include "custom_shot/prefs.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "settings/settings_codec.h"
#include "settings/settings_file.h"

namespace custom_shot {
namespace {

// Zero becomes 1, so a side is never empty.
uint32_t side(uint32_t v) { return std::clamp<uint32_t>(v, 1, kSizeLimit); }

}  // namespace

settings::CustomShotPrefs normalize_prefs(settings::CustomShotPrefs p) {
  p.x = std::clamp(p.x, -kPositionLimit, kPositionLimit);
  p.y = std::clamp(p.y, -kPositionLimit, kPositionLimit);
  p.w = side(p.w);
  p.h = side(p.h);
  // A non-finite delay would make the file unwritable; it counts as none.
  p.delay_sec = std::isfinite(p.delay_sec) ? std::clamp(p.delay_sec, 0.0, kDelayLimit) : 0.0;
  std::vector<settings::CustomShotSizePreset> kept;
  for (auto preset : p.custom_presets) {
    preset.w = side(preset.w);
    preset.h = side(preset.h);
    // Duplicates are looked for after clamping, since different inputs can meet there: 0×5 and 1×5
    // both become 1×5, and one is kept. The order of first appearance is preserved.
    if (std::find(kept.begin(), kept.end(), preset) == kept.end()) kept.push_back(preset);
  }
  p.custom_presets = std::move(kept);
  return p;
}

// The value goes through text because the settings code has its own JSON parser and node type.
// Nothing is clamped here; callers get the numbers as sent.
Result<settings::CustomShotPrefs> read_prefs(const nlohmann::ordered_json& value) {
  auto node = settings::json::parse(value.dump());
  if (!node) return Error{node.error()};
  settings::CustomShotPrefs out;
  if (auto err = settings::read_value(*node, out)) return Error{*err};
  return out;
}

std::string debug_form(const settings::CustomShotPrefs& p) {
  std::string presets;
  for (const auto& s : p.custom_presets) {
    if (!presets.empty()) presets += ", ";
    presets += fmt::format("CustomShotSizePreset {{ w: {}, h: {} }}", s.w, s.h);
  }
  // The delay always shows its decimal point, as a float's debug form does.
  std::string delay = fmt::format("{}", p.delay_sec);
  // A whole number such as 3 comes out as "3" and gets ".0". Exponents are left alone, and the
  // letter n catches "nan" and "inf".
  if (delay.find_first_of(".eEn") == std::string::npos) delay += ".0";
  return fmt::format(
      "CustomShotPrefs {{ pos_on: {}, x: {}, y: {}, size_on: {}, w: {}, h: {}, ratio_on: {}, ratio: \"{}\", "
      "delay_on: {}, delay_sec: {}, custom_presets: [{}] }}",
      p.pos_on, p.x, p.y, p.size_on, p.w, p.h, p.ratio_on, p.ratio, p.delay_on, delay, presets);
}

Status store_prefs(const settings::CustomShotPrefs& p) {
  const auto normalised = normalize_prefs(p);
  // Only this one field is replaced inside the update, so the other settings keep their loaded
  // values.
  return settings::update_settings([&](settings::Settings& s) { s.custom_shot = normalised; });
}

nlohmann::ordered_json get_prefs_json() {
  return settings::to_ordered(normalize_prefs(settings::load_settings().custom_shot));
}

}  // namespace custom_shot
