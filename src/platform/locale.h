#pragma once
#include <string>

namespace platform {

// The user's default locale in the "language-REGION" form ("zh-CN", "en-US"), taken from
// the usual locale environment; empty when none is set or it names the C locale.
std::string user_locale_name();

}  // namespace platform
