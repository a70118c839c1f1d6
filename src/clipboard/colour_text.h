#pragma once
// Copied colour notations: "#abc", "#A1B2C3", "rgb(255, 128, 0)", "255 128 0", "0.5,0.5,0.5".
#include <optional>
#include <string>
#include <string_view>

namespace clipboard {

// The colour a copied text names, as "#" and six upper-case hex digits; none for any other
// text (four components, values out of range, eight hex digits, ...).
std::optional<std::string> colour_of_text(std::string_view text);

}  // namespace clipboard
