#pragma once
// After every save: each key whose value changed becomes a pending setting change for the
// usage statistics, with credentials and bookkeeping left out and folders reduced to
// "empty" or "set".
#include <optional>

#include <nlohmann/json.hpp>

#include "settings/settings.h"

namespace settings {

// The record as a value tree whose object keys are in ascending byte order.
std::optional<nlohmann::json> settings_to_value(const Settings& s);

// The report text of one value; `value` absent counts as null.
std::string change_value_text(bool masked, const nlohmann::json* value);

void report_changes(const Settings& old_record, const Settings& new_record);

}  // namespace settings
