#pragma once
// What one paste takes from the clipboard: a PNG picture, a text, a colour, or nothing.
#include <string>

namespace clipboard {

enum class PasteKind { Nothing, Image, Text, Color };

struct PasteContent {
  PasteKind kind = PasteKind::Nothing;
  // Image: a whole PNG file. Text: the text as read. Color: "#" and six upper-case hex digits.
  std::string value;
  bool operator==(const PasteContent&) const = default;
};

}  // namespace clipboard
