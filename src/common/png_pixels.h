#pragma once
// The pixel count a Base64 PNG declares in its header, for usage figures and log lines.
#include <cstdint>
#include <string_view>

namespace base64 {

// Width × height from the first 32 characters of the text; 0 when they do not decode or do
// not start a PNG. Never fails.
uint64_t base64_png_pixels(std::string_view text);

}  // namespace base64
