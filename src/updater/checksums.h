#pragma once
// A release's "checksums.txt" in the usual digest-tool format ("<hex digest>  <name>", a "*"
// before the name for binary mode).
#include <map>
#include <string>
#include <string_view>

namespace updater {

// Asset name -> digest in lower case. Lines without two tokens or whose first token is not
// 64 hexadecimal digits are skipped; a later line for a name replaces an earlier one.
std::map<std::string, std::string> parse_checksums(std::string_view text);

}  // namespace updater
