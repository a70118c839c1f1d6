#pragma once
#include <chrono>
#include <filesystem>
#include <string>

#include "common/result.h"

namespace platform {

// Shows a folder in the user's file browser. Answers once the browser has been started,
// without waiting for it; the error is the system's reason.
Status open_folder(const std::filesystem::path& folder);

// Opens a file in the user's default program for its type; answers once it has been started.
Status open_file(const std::filesystem::path& file);

// Hands a link (web, mail, telephone, file transfer) to the user's default application for
// its scheme, as one argument that no shell parses. The caller vets the scheme; answers once
// the application has been started, without waiting for it; the error is GIO's reason (no
// application for the scheme, one that cannot be started).
Status open_link(const std::string& link);

// Shows a file selected in its folder through the desktop's file manager (the FileManager1
// D-Bus service, waited for at most `limit`); where no file manager offers that, the folder
// is opened instead. The path must be absolute.
Status reveal_file(const std::filesystem::path& file, std::chrono::milliseconds limit);

}  // namespace platform
