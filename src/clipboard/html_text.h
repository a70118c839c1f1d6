#pragma once
// Copied HTML as plain text: the fragment its header names (all of it when there is no
// header), read by an HTML parser: markup, comments, scripts and style sheets removed, entities
// decoded.
#include <optional>
#include <string>
#include <string_view>

namespace clipboard {

// None when the data is not UTF-8, or the header's fragment bounds do not fit the data; else
// the trimmed text, which may be empty.
std::optional<std::string> html_fragment_text(std::string_view data);

}  // namespace clipboard
