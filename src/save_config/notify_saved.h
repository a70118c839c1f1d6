#pragma once
// The system notification after a save: "saved" with the file's name and path, or "failed"
// with the error, in the UI language.
#include <string>

#include "i18n/language.h"
#include "platform/notifications.h"

namespace save_config {

struct SavedTitles {
  const char* saved;
  const char* failed;
};

SavedTitles saved_titles(i18n::LanguageIndex language);

// The notification for one save (without showing it).
platform::Notification saved_notification(bool ok, const std::string& path, const std::string& error,
                                          i18n::LanguageIndex language);

// Shows it; a notification that cannot be shown is logged and otherwise ignored.
void notify_saved(bool ok, const std::string& path, const std::string& error);

}  // namespace save_config
