#pragma once
// PNG files from packed 8-bit pixels. Any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace platform {

enum class PixelLayout { Rgb, Rgba };  // 3 or 4 bytes a pixel; RGBA has straight alpha

// `pixels` holds width × height pixels, rows top-down, no row padding. Favours speed over
// size: the file only has to carry the picture to another program.
Result<std::string> encode_png(std::string_view pixels, uint32_t width, uint32_t height, PixelLayout layout);

}  // namespace platform
