#pragma once
#include <filesystem>
#include <string>

#include "common/result.h"

namespace platform {

// Shows a folder in the user's file browser. Answers once the browser has been started,
// without waiting for it; the error is the system's reason.
Status open_folder(const std::filesystem::path& folder);

// Hands a link (web, mail, telephone, file transfer) to the user's default handler for its
// scheme, as one argument that no shell parses. The caller vets the scheme; answers once
// the handler has been started, without waiting for it.
Status open_link(const std::string& link);

}  // namespace platform
