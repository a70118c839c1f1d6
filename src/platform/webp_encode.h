#pragma once
// WebP files from RGBA pixels, for web views whose canvas cannot write WebP. Any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

// `rgba` holds width × height pixels with straight alpha, rows top-down, no row padding.
// Lossy at `quality` (0 … 100, clamped) with the alpha plane kept exactly.
Result<std::string> encode_webp(std::string_view rgba, uint32_t width, uint32_t height, float quality);

}  // namespace platform
