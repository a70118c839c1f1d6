#pragma once
// The JSON forms of the settings record and its nested records: reading by the file's rules,
// and writing in field order.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "settings/json_reader.h"
#include "settings/settings.h"

namespace settings {

// Reads the file's text (object or array form). The record is complete: keys the text
// lacks take their missing-key values. Credentials are returned as found in the text.
Result<Settings> read_settings(std::string_view text);

// The record as an ordered JSON object, keys in field order. Fails only for a number the
// JSON form cannot carry (a non-finite delay), which must never reach the file.
Result<nlohmann::ordered_json> settings_to_ordered(const Settings& s);

// Readers of the nested values, shared with the commands whose arguments use the same forms.
json::ReadError read_value(const json::Node& n, DesktopPreset& out);
json::ReadError read_value(const json::Node& n, CustomShotPrefs& out);
json::ReadError read_value(const json::Node& n, std::optional<WindowGeometry>& out);

nlohmann::ordered_json to_ordered(const DesktopPreset& p);
nlohmann::ordered_json to_ordered(const CustomShotPrefs& p);
nlohmann::ordered_json to_ordered(const std::optional<WindowGeometry>& g);

// Serialises with the file's layout: two-space indent, no trailing newline, UTF-8 unescaped.
std::string dump_pretty(const nlohmann::ordered_json& v);
// Compact form, as pages receive it.
std::string dump_compact(const nlohmann::ordered_json& v);

}  // namespace settings
