/*
 * Covers the way from a capture size to finished BMP files: the split into strips, the size limit
 * of a file, and the bytes of one strip. The expected numbers are written out rather than computed
 * with the code under test. The failing cases also compare the error text, which shows which of
 * several checks refused the input.
 */
#include "capture/tiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace capture {
namespace {

struct PlanCase {
  uint32_t height;
  std::vector<uint32_t> heights;
};

TEST(PlanCaptureTiles, SplitsIntoAtMostFourStripsCoveringEveryRow) {
  // Boundaries are j × height / n, rounded down. For 7 rows and 4 strips they are 0, 1, 3, 5 and
  // 7, which gives heights 1, 2, 2, 2. Below four rows there are as many strips as rows, and for 0
  // rows there are none.
  const PlanCase cases[] = {
      {0, {}},          {1, {1}},       {2, {1, 1}},     {3, {1, 1, 1}}, {4, {1, 1, 1, 1}},
      {1080, {270, 270, 270, 270}},     {1081, {270, 270, 270, 271}},     {2160, {540, 540, 540, 540}},
      {7, {1, 2, 2, 2}},
  };
  for (const auto& c : cases) {
    auto tiles = plan_capture_tiles(1920, c.height);
    ASSERT_EQ(tiles.size(), c.heights.size()) << "height " << c.height;
    uint32_t y = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
      EXPECT_EQ(tiles[i].index, i);
      EXPECT_EQ(tiles[i].y, y);
      EXPECT_EQ(tiles[i].width, 1920u);
      EXPECT_EQ(tiles[i].height, c.heights[i]) << "height " << c.height << " tile " << i;
      y += tiles[i].height;
    }
    EXPECT_EQ(y, c.height);
  }
}

TEST(BmpFileSize, IsHeadersPlusFourBytesAPixelWithinFourGiB) {
  // The header stores the file size in 32 bits. 0x3FFFFFF2 pixels give 4,294,967,294 bytes, one
  // below the largest 32-bit value, and one more pixel adds four bytes and no longer fits. 65536 ×
  // 65536 is 2^32 pixels, too many for the file but far from overflowing the 64-bit arithmetic.
  struct Case {
    uint32_t w, h;
    std::optional<uint64_t> size;
    const char* error;
  } cases[] = {
      {1920, 270, 54 + 1920ull * 270 * 4, nullptr},
      {1920, 271, 2081334, nullptr},  // the last strip of a 1920 × 1081 screen
      {1920, 1081, 54 + 1920ull * 1081 * 4, nullptr},
      {1, 1, 58, nullptr},
      {0, 5, 54, nullptr},
      {0x3FFFFFF2u, 1, 0x3FFFFFF2ull * 4 + 54, nullptr},  // 4,294,967,294 bytes: the largest
      {0x3FFFFFF3u, 1, std::nullopt, "BMP 文件超过 4 GiB"},
      {65536, 65536, std::nullopt, "BMP 文件超过 4 GiB"},
      {0xFFFFFFFFu, 0xFFFFFFFFu, std::nullopt, "BMP 像素尺寸溢出"},
  };
  for (const auto& c : cases) {
    auto r = bmp_file_size(c.w, c.h);
    if (c.size) {
      ASSERT_TRUE(r.ok()) << c.w << "x" << c.h << ": " << r.error();
      EXPECT_EQ(*r, *c.size) << c.w << "x" << c.h;
    } else {
      ASSERT_FALSE(r.ok()) << c.w << "x" << c.h;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

// Copies in host byte order, which agrees with the file's order on a little-endian machine.
uint32_t u32_at(const std::string& s, size_t off) {
  uint32_t v;
  std::memcpy(&v, s.data() + off, 4);
  return v;
}
uint16_t u16_at(const std::string& s, size_t off) {
  uint16_t v;
  std::memcpy(&v, s.data() + off, 2);
  return v;
}

TEST(BuildBmpTile, WritesTopDownHeaderAndTheStripsRows) {
  const uint32_t W = 3840, H = 2160;
  std::vector<uint8_t> pixels(size_t{W} * H * 4);
  for (uint32_t y = 0; y < H; ++y)  // each row's first byte names the row
    pixels[size_t{y} * W * 4] = static_cast<uint8_t>(y & 0xff), pixels[size_t{y} * W * 4 + 1] = static_cast<uint8_t>(y >> 8);
  auto tiles = plan_capture_tiles(W, H);
  // With 2160 rows in four strips, strip 2 starts at 2 × 2160 / 4 = 1080 and has 540 rows.
  auto bmp = build_bmp_tile(tiles[2], W, pixels);
  ASSERT_TRUE(bmp.ok()) << bmp.error();
  const std::string& f = *bmp;
  ASSERT_EQ(f.size(), 54 + 3840ull * 540 * 4);
  EXPECT_EQ(f.substr(0, 2), "BM");
  EXPECT_EQ(u32_at(f, 2), f.size());
  EXPECT_EQ(u32_at(f, 6), 0u);
  EXPECT_EQ(u32_at(f, 10), 54u);
  EXPECT_EQ(u32_at(f, 14), 40u);
  EXPECT_EQ(static_cast<int32_t>(u32_at(f, 18)), 3840);
  // A negative height marks the rows as stored from the top down.
  EXPECT_EQ(static_cast<int32_t>(u32_at(f, 22)), -540);
  EXPECT_EQ(u16_at(f, 26), 1);
  EXPECT_EQ(u16_at(f, 28), 32);
  EXPECT_EQ(u32_at(f, 30), 0u);
  EXPECT_EQ(u32_at(f, 34), 3840u * 540 * 4);
  for (size_t off = 38; off < 54; ++off) EXPECT_EQ(f[off], 0) << off;
  // First row of the strip is capture row 1080, its last row is 1619.
  EXPECT_EQ(static_cast<uint8_t>(f[54]) | static_cast<uint8_t>(f[55]) << 8, 1080);
  size_t last = 54 + size_t{539} * W * 4;
  EXPECT_EQ(static_cast<uint8_t>(f[last]) | static_cast<uint8_t>(f[last + 1]) << 8, 1619);
  // The fourth byte, undefined in a grab, is opaque in every pixel.
  for (size_t off = 54 + 3; off < f.size(); off += 4 * 997) ASSERT_EQ(static_cast<uint8_t>(f[off]), 0xff) << off;
}

TEST(BuildBmpTile, RefusesAStripBeyondThePixels) {
  std::vector<uint8_t> pixels(16 * 10 * 4);
  // The strip asks for rows 8 to 11 of a 10-row capture, so it would end at byte 12 × 64 = 768 of
  // 640.
  auto r = build_bmp_tile({3, 8, 16, 4}, 16, pixels);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "分块 3 超出 DIB 像素范围");
  // This strip lies inside the pixels, so the later length check catches it: two capture rows are
  // 128 bytes, while a file 8 pixels wide has room for 64.
  auto wrong_width = build_bmp_tile({1, 0, 8, 2}, 16, pixels);
  ASSERT_FALSE(wrong_width.ok());
  EXPECT_EQ(wrong_width.error(), "分块 1 BMP 像素长度异常");
}

}  // namespace
}  // namespace capture
