/*
 * Splits the text into lines, takes the first two whitespace-separated tokens of each and keeps
 * the pair when the first is a well-formed digest.
 */
#include "updater/checksums.h"

#include <vector>

namespace updater {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::map<std::string, std::string> parse_checksums(std::string_view text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  // `<=` together with `end + 1` handles a last line without a newline: `start` then becomes size
  // + 1 and the loop ends. Empty text makes one pass and yields nothing.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::vector<std::string_view> tokens;
    // Stops after two tokens, so anything after the name is ignored.
    for (size_t i = 0; i < line.size() && tokens.size() < 2;) {
      while (i < line.size() && is_space(line[i])) ++i;
      const size_t t = i;
      while (i < line.size() && !is_space(line[i])) ++i;
      if (i > t) tokens.push_back(line.substr(t, i - t));
    }
    if (tokens.size() < 2) continue;
    const std::string_view digest = tokens[0];
    if (digest.size() != 64) continue;
    bool hex = true;
    for (char c : digest) hex = hex && is_hex(c);
    if (!hex) continue;
    std::string_view name = tokens[1];
    while (!name.empty() && name[0] == '*') name.remove_prefix(1);
    std::string lower(digest);
    // Lowered by hand, independent of the locale, so digests can be compared as plain text.
    for (char& c : lower) if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    out[std::string(name)] = std::move(lower);
  }
  return out;
}

}  // namespace updater
