// The recognition model's character dictionary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glyphex {

// One entry per line. Line feeds separate lines; one carriage return at a line's end is
// dropped; a leading UTF-8 byte-order mark is dropped; empty lines are entries; a final
// line feed adds no entry.
std::vector<std::string> ParseDictionary(std::string_view bytes);

}  // namespace glyphex
