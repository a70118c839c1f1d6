#pragma once
// Resampling with the triangle (linear) filter: separable, the vertical pass first, the
// horizontal one second, floating-point values in between.
#include <cstdint>
#include <vector>

namespace cutout {

// `pixels` holds width × height pixels of `channels` bytes each, rows top-down. Each channel
// is filtered on its own. The same size gives an unchanged copy.
std::vector<uint8_t> resize_triangle(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                     uint32_t channels, uint32_t new_width, uint32_t new_height);

}  // namespace cutout
