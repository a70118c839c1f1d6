#pragma once
// The custom-shot preferences: the bounds every stored record keeps, reading the record a
// page sends, its log form, and storing it inside "settings.json".
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "settings/settings.h"

namespace custom_shot {

inline constexpr int32_t kPositionLimit = 20000;
inline constexpr uint32_t kSizeLimit = 40000;
inline constexpr double kDelayLimit = 60.0;

// Clamps position, sizes and delay, and drops repeated saved sizes (the first one stays).
settings::CustomShotPrefs normalize_prefs(settings::CustomShotPrefs p);

// The record a page sent (an object or the field array), by the settings file's own reader,
// so a command refuses exactly what the file would refuse.
Result<settings::CustomShotPrefs> read_prefs(const nlohmann::ordered_json& value);

// "CustomShotPrefs { pos_on: false, x: 0, ... }" for the log.
std::string debug_form(const settings::CustomShotPrefs& p);

// Loads the settings, puts the normalised record in place and saves them as one unit.
Status store_prefs(const settings::CustomShotPrefs& p);

// The stored record, normalised again so that a hand-edited file never reaches a page out
// of range (the file itself is left as it is).
nlohmann::ordered_json get_prefs_json();

}  // namespace custom_shot
