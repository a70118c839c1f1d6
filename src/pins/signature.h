#pragma once
// Content signatures: the text that tells whether a paste shows the same thing as a pin
// already made ("image:<hash>:<length>", "text:<text>", "color:#RRGGBB").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clipboard/paste_content.h"
#include "pins/records.h"

namespace pins {

// SipHash-1-3 with both key halves 0.
uint64_t siphash13(std::string_view bytes);

// The picture's hash (over its length as 8 little-endian bytes, then the bytes) and length.
std::string image_signature(std::string_view png);

// None for nothing.
std::optional<std::string> content_signature(const clipboard::PasteContent& content);

// The signature a reopened pin shows; none for a record that lacks its content.
std::optional<std::string> closed_pin_signature(const ClosedPin& pin);

}  // namespace pins
