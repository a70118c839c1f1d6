/*
 * Splits the dictionary's bytes into entries in one pass, keeping empty lines so that later
 * entries hold their positions.
 */
#include "dictionary.h"

namespace glyphex {

std::vector<std::string> ParseDictionary(std::string_view bytes) {
  std::vector<std::string> keys;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (keys.empty() && start == 0 && line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") {
      line.remove_prefix(3);
    }
    keys.emplace_back(line);
    // Without a final line feed, end is the size, so this steps past it and ends the loop.
    start = end + 1;
  }
  return keys;
}

}  // namespace glyphex
