/*
 * Compares what follows a name's last dot with lists of extensions written without one. Both
 * lookups share the helpers that find the dot and ignore case, so they judge a name alike. The
 * dialog pattern is built separately, character by character.
 */
#include "shell/file_type_name.h"

#include <algorithm>
#include <cctype>

namespace shell {
namespace {

std::string lower(std::string s) {
  // Taken as unsigned char because std::tolower is undefined for negative values, which bytes of a
  // UTF-8 name can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Where the extension's dot is, if the name has one.
std::optional<size_t> extension_dot(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return dot;
}

// `ext` must arrive in lowercase: only the list's entries are lowered here.
bool holds(const std::vector<std::string>& extensions, const std::string& ext) {
  return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& e) { return lower(e) == ext; });
}

}  // namespace

std::string name_for_type(const std::string& name, const std::vector<std::string>& extensions) {
  if (name.empty() || extensions.empty()) return name;
  const auto dot = extension_dot(name);
  if (dot && holds(extensions, lower(name.substr(*dot + 1)))) return name;
  // Only the last extension goes: with "png" first, "a.tar.gz" becomes "a.tar.png" and "a."
  // becomes "a.png".
  return (dot ? name.substr(0, *dot) : name) + "." + extensions.front();
}

std::optional<size_t> type_of_name(const std::string& name, const std::vector<std::vector<std::string>>& types) {
  const auto dot = extension_dot(name);
  if (!dot) return std::nullopt;
  const std::string ext = lower(name.substr(*dot + 1));
  for (size_t i = 0; i < types.size(); ++i) {
    if (holds(types[i], ext)) return i;
  }
  return std::nullopt;
}

std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const unsigned char c : extension) {
    if (std::isalpha(c)) {
      // Only letters get a bracket pair: "mp4" gives "*.[mM][pP]4".
      pattern += {'[', static_cast<char>(std::tolower(c)), static_cast<char>(std::toupper(c)), ']'};
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

}  // namespace shell
