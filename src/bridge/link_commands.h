#pragma once
// The page command that opens a link ("open_url") in the user's default handler.
#include <string>

#include "common/result.h"

namespace bridge {

// Opens a web, mail, telephone or file-transfer link, stripped of surrounding white space,
// and answers "ok"; any other scheme (case-sensitive) is refused before anything starts.
Result<std::string> open_url(const std::string& url);

}  // namespace bridge
