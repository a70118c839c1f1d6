#pragma once
// The capture's split into BMP strips and the BMP files built from them.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace capture {

// One full-width horizontal strip of the capture.
struct CaptureTile {
  uint32_t index = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const CaptureTile&) const = default;
};

// At most four strips whose heights differ by at most one row; none for a height of 0.
std::vector<CaptureTile> plan_capture_tiles(uint32_t width, uint32_t height);

// Size of a 32-bit BMP file of width × height pixels (54-byte headers), or why it cannot exist.
Result<uint64_t> bmp_file_size(uint32_t width, uint32_t height);

// The BMP file of one strip, cut from a top-down bgra capture of `capture_width` columns,
// every pixel opaque. The error texts name the tile index.
Result<std::string> build_bmp_tile(const CaptureTile& tile, uint32_t capture_width, std::span<const uint8_t> pixels);

}  // namespace capture
