#pragma once
// "settings.json": loading (never fails), saving, and the one way to change settings.
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"
#include "settings/settings.h"

namespace settings {

// Full path of "settings.json"; creates its folder when missing.
Result<std::filesystem::path> settings_path();

// Reads the file afresh. Falls back to the defaults when the file is missing, unreadable
// or does not parse; brings old files up to date.
Settings load_settings();

// Rewrites the whole file with `record`, then reports the changed keys.
Status save_settings(const Settings& record);

// Load, change and save as one unit towards every other writer in the process, so that
// concurrent changes of different fields are never lost. `change` must not block.
Status update_settings(const std::function<void(Settings&)>& change);

// The encoded file content for a record (credentials sealed), as the file would hold it.
Result<std::string> encode_settings_file(const Settings& record);

// The pretty JSON of a record with credentials left as they are; for tests and diagnostics.
Result<std::string> encode_settings_plain(const Settings& record);

}  // namespace settings
