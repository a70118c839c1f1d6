// Decoding pictures of any format: what a file claims of its size is checked before any pixel
// memory is taken.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/picture_codec.h"
#include "platform/png_encode.h"

namespace platform {
namespace {

uint32_t crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void put_be32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

void put_le(std::string& s, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A whole 1 x 1 PNG whose header says `width` x `height`, its checksum made to match.
std::string png_claiming(uint32_t width, uint32_t height) {
  std::string png = *encode_png(std::string(3, '\x7f'), 1, 1, PixelLayout::Rgb);
  // The header chunk follows the 8-byte signature: length, "IHDR", width, height, ..., CRC.
  put_be32(png, 16, width);
  put_be32(png, 20, height);
  put_be32(png, 29, crc32(std::string_view(png).substr(12, 17)));
  return png;
}

// A 24-bit BMP header with no pixels after it.
std::string bmp_claiming(uint32_t width, uint32_t height) {
  std::string bmp(54, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  put_le(bmp, 2, 54, 4);
  put_le(bmp, 10, 54, 4);
  put_le(bmp, 14, 40, 4);
  put_le(bmp, 18, width, 4);
  put_le(bmp, 22, height, 4);
  put_le(bmp, 26, 1, 2);
  put_le(bmp, 28, 24, 2);
  return bmp;
}

TEST(PictureCodec, AClaimedSizeAboveTheLimitIsRefusedWithoutTakingItsMemory) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  };
  const Case cases[] = {
      {"PNG 100000 x 100000", png_claiming(100000, 100000), "图片尺寸过大: 100000×100000"},
      {"PNG 20000 x 20000", png_claiming(20000, 20000), "图片尺寸过大: 20000×20000"},
      {"BMP 100000 x 100000", bmp_claiming(100000, 100000), "图片尺寸过大: 100000×100000"},
  };
  for (const Case& c : cases) {
    const auto picture = decode_picture(c.bytes);
    ASSERT_FALSE(picture) << c.what;
    EXPECT_EQ(picture.error(), c.error) << c.what;
  }
}

TEST(PictureCodec, APictureWithinTheLimitDecodes) {
  const auto picture = decode_picture(png_claiming(1, 1));
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 1u);
  EXPECT_EQ(picture->height, 1u);
  EXPECT_EQ(picture->pixels, std::vector<uint8_t>(3, 0x7f));
}

}  // namespace
}  // namespace platform
