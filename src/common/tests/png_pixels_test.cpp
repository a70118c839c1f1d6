/*
 * Feeds hand-built Base64 headers to the pixel counter and expects zero for input that is no
 * readable PNG header.
 */
#include "common/png_pixels.h"

#include <gtest/gtest.h>

#include "common/base64.h"

namespace {

std::string png_head(uint32_t w, uint32_t h) {
  std::string b = "\x89PNG\r\n\x1a\n";
  // The explicit length keeps the leading NUL bytes, at which the literal would otherwise end.
  b += std::string("\0\0\0\x0dIHDR", 8);
  for (uint32_t v : {w, h}) {
    // Sides are written high byte first, so 1920 becomes 00 00 07 80.
    for (int s = 24; s >= 0; s -= 8) b.push_back(char((v >> s) & 0xff));
  }
  b += std::string(40, 'x');
  return base64::encode(b);
}

TEST(Base64PngPixels, ReadsTheHeaderOrAnswersZero) {
  EXPECT_EQ(base64::base64_png_pixels(png_head(1920, 1080)), 1920u * 1080u);
  // Both sides at their largest: the product needs all 64 bits.
  EXPECT_EQ(base64::base64_png_pixels(png_head(0xffffffffu, 0xffffffffu)), uint64_t(0xffffffffu) * 0xffffffffu);
  EXPECT_EQ(base64::base64_png_pixels(base64::encode("\xff\xd8\xff jpeg, not a png at all....")), 0u);
  // Twenty Base64 characters decode to 15 bytes, and the width only starts at byte 16.
  EXPECT_EQ(base64::base64_png_pixels(png_head(4, 4).substr(0, 20)), 0u);  // too short
  EXPECT_EQ(base64::base64_png_pixels("!!!not base64!!!"), 0u);
  EXPECT_EQ(base64::base64_png_pixels(""), 0u);
}

}  // namespace
