#pragma once
// Carries the user's data over from the product's former identifier "com.corvexa.app" to
// "com.vantrix.app", in the configuration and in the data folder, on every start. Only
// what the new tree lacks is copied; nothing is ever deleted, moved or overwritten.
#include <filesystem>

#include "common/result.h"

namespace migration {

// Copies the tree `source` into `destination`: folders are created, files copied only
// when no file or folder of their name exists there. A missing source is success. The
// first error stops the copy (what was copied stays) and is answered.
Status migrate_data_dir(const std::filesystem::path& source, const std::filesystem::path& destination);

// Both migrations; a failure is a warning and the other tree is still migrated.
void migrate_legacy_data();

}  // namespace migration
