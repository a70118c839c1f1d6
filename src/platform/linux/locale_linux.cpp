#include "platform/locale.h"

#include <cstdlib>

namespace platform {

std::string user_locale_name() {
  // The same precedence the C library uses for messages.
  const char* value = nullptr;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return {};
  std::string s(value);
  // "zh_CN.UTF-8@variant" -> "zh_CN"
  s = s.substr(0, s.find_first_of(".@"));
  if (s.empty() || s == "C" || s == "POSIX") return {};
  for (char& c : s) {
    if (c == '_') c = '-';
  }
  return s;
}

}  // namespace platform
