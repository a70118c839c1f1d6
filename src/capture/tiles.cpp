/*
 * Splits a capture into full-width strips and builds a complete BMP file from one of them. The
 * plan supplies the row ranges, bmp_file_size decides whether a file of that size can exist, and
 * build_bmp_tile checks the range against the pixel buffer before it allocates or copies. Sizes
 * are computed in 64 bits throughout, and failures are returned as error values.
 */
#include "capture/tiles.h"

#include <cstring>

#include <fmt/format.h>

namespace capture {
namespace {

// Writes byte by byte, lowest first, so the header is little-endian on any host and p needs no
// alignment.
void put_u16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xff);
  p[1] = static_cast<char>(v >> 8);
}
void put_u32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

std::vector<CaptureTile> plan_capture_tiles(uint32_t width, uint32_t height) {
  std::vector<CaptureTile> tiles;
  uint64_t n = std::min<uint64_t>(std::max<uint32_t>(height, 1), 4);
  for (uint64_t j = 0; j < n; ++j) {
    // The products are 64-bit because (j + 1) × height can exceed 32 bits. Each end equals the
    // next start, so no row is lost or repeated: 1081 rows give the boundaries 0, 270, 540, 810
    // and 1081.
    uint64_t start = j * height / n, end = (j + 1) * height / n;
    if (end > start)
      tiles.push_back({static_cast<uint32_t>(j), static_cast<uint32_t>(start), width, static_cast<uint32_t>(end - start)});
  }
  return tiles;
}

Result<uint64_t> bmp_file_size(uint32_t width, uint32_t height) {
  uint64_t p = uint64_t{width} * height;
  // The first two limits keep p * 4 and then the added 54 from wrapping in 64 bits, and the third
  // keeps the result within the header's 32-bit size field. Their order decides which text a huge
  // size gets.
  if (p >= (uint64_t{1} << 62)) return Error{"BMP 像素尺寸溢出"};
  if (p >= 0x3FFFFFFFFFFFFFF3ull) return Error{"BMP 文件尺寸溢出"};
  if (p > 0x3FFFFFF2ull) return Error{"BMP 文件超过 4 GiB"};
  return p * 4 + 54;
}

Result<std::string> build_bmp_tile(const CaptureTile& tile, uint32_t capture_width, std::span<const uint8_t> pixels) {
  auto size = bmp_file_size(tile.width, tile.height);
  if (!size) return Error{size.error()};
  uint64_t row = uint64_t{capture_width} * 4;
  // Dividing the maximum tests the product without computing it; the zero test guards the
  // division.
  if (tile.y != 0 && row > UINT64_MAX / tile.y) return Error{fmt::format("分块 {} 起始偏移溢出", tile.index)};
  if (tile.height != 0 && row > UINT64_MAX / tile.height) return Error{fmt::format("分块 {} 像素尺寸溢出", tile.index)};
  uint64_t start = uint64_t{tile.y} * row;
  uint64_t length = uint64_t{tile.height} * row;
  if (start > UINT64_MAX - length) return Error{fmt::format("分块 {} 结束偏移溢出", tile.index)};
  uint64_t end = start + length;
  if (end > pixels.size()) return Error{fmt::format("分块 {} 超出 DIB 像素范围", tile.index)};
  // The source rows follow capture_width but the file was sized from tile.width. If the two
  // differ, the copy below would not fill the file exactly or would run past its end.
  if (*size - 54 != length) return Error{fmt::format("分块 {} BMP 像素长度异常", tile.index)};
  // Zero-filled, so header fields not written below, such as the reserved bytes and the
  // compression type, are already 0.
  std::string file(static_cast<size_t>(*size), '\0');
  char* h = file.data();
  h[0] = 'B', h[1] = 'M';
  put_u32(h + 2, static_cast<uint32_t>(*size));
  put_u32(h + 10, 54);
  put_u32(h + 14, 40);
  put_u32(h + 18, tile.width);
  put_u32(h + 22, static_cast<uint32_t>(-static_cast<int32_t>(tile.height)));  // negative: top row first
  put_u16(h + 26, 1);
  put_u16(h + 28, 32);
  put_u32(h + 34, static_cast<uint32_t>(tile.width * tile.height * 4u));
  // The X server leaves the fourth byte of each pixel undefined; a decoder that sees some
  // non-zero ones would take them for transparency. The capture is opaque.
  const uint8_t* src = pixels.data() + start;
  char* dst = h + 54;
  for (uint64_t i = 0; i < length; i += 4) {
    uint32_t v;
    // The destination starts at offset 54, which is not a multiple of four, so the pixel goes
    // through memcpy rather than a uint32_t pointer.
    std::memcpy(&v, src + i, 4);
    v |= 0xff000000u;  // little-endian: the fourth byte
    std::memcpy(dst + i, &v, 4);
  }
  return file;
}

}  // namespace capture
