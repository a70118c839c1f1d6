#pragma once
// UTF-8 checks for text from files, pages and the system.
#include <string>
#include <string_view>

namespace utf8 {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. NUL bytes are
// characters like any other.
bool is_valid(std::string_view s);

// For text meant to be UTF-8 that may not be (paths, arguments, other programs' clipboard):
// `s` with every byte that is not part of a valid sequence replaced by U+FFFD.
std::string lossy(std::string_view s);

}  // namespace utf8
