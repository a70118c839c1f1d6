/*
 * Encodes generated pixels to WebP and checks the result from outside: the container's header
 * bytes, the picture that libwebp decodes from it, the effect of the quality, and the refusal of
 * bad sizes. The round trip compares alpha exactly and colour by a mean error, because the
 * encoding is lossy. The pictures are computed without outside input, so each run encodes the same
 * bytes.
 */
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <cstdlib>
#include <string>

#include "platform/webp_encode.h"

namespace {

// A picture whose colours change across it, with transparent, half-transparent and opaque
// bands, so that a lost or shifted alpha plane or swapped channels show.
std::string sample(uint32_t w, uint32_t h) {
  std::string px(size_t{w} * h * 4, '\0');
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      auto* p = reinterpret_cast<uint8_t*>(&px[(size_t{y} * w + x) * 4]);
      p[0] = static_cast<uint8_t>(200);
      // Runs from 0 at the left edge to 255 at the right: with w = 64, x = 63 gives 63 * 255 / 63.
      // The divisors need w and h of at least 2.
      p[1] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[2] = static_cast<uint8_t>(y * 255 / (h - 1));
      // With h = 48, rows 0 to 15 get alpha 0, rows 16 to 31 get 128 and rows 32 to 47 get 255.
      p[3] = y < h / 3 ? 0 : (y < 2 * h / 3 ? 128 : 255);
    }
  }
  return px;
}

// The casts to uint8_t keep bytes from 0x80 up from being sign-extended. The top byte is widened
// to uint32_t before its shift, so it cannot run into an int's sign bit.
uint32_t le32(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

TEST(WebpEncode, WritesAWebpFileThatDecodesToThePicture) {
  const uint32_t w = 64, h = 48;
  const std::string px = sample(w, h);
  auto file = platform::encode_webp(px, w, h, 92);
  ASSERT_TRUE(file) << file.error();
  ASSERT_GT(file->size(), 12u);
  EXPECT_EQ(file->substr(0, 4), "RIFF");
  EXPECT_EQ(file->substr(8, 4), "WEBP");
  // A RIFF size field does not count the tag and the field itself, 8 bytes together.
  EXPECT_EQ(le32(*file, 4), file->size() - 8);

  int dw = 0, dh = 0;
  uint8_t* back = WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(file->data()), file->size(), &dw, &dh);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(dw, static_cast<int>(w));
  EXPECT_EQ(dh, static_cast<int>(h));
  long colour_error = 0, opaque = 0;
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    const auto* a = reinterpret_cast<const uint8_t*>(&px[i * 4]);
    const uint8_t* b = back + i * 4;
    EXPECT_EQ(a[3], b[3]) << "alpha of pixel " << i;
    // Colour is compared where it is fully visible; alpha has already been compared for this
    // pixel.
    if (a[3] != 255) continue;
    ++opaque;
    for (int c = 0; c < 3; ++c) colour_error += std::abs(a[c] - b[c]);
  }
  WebPFree(back);
  ASSERT_GT(opaque, 0);
  // The division is in integers. The 16 opaque rows of 64 pixels give 3072 channel values, so the
  // summed error must stay below 12288.
  EXPECT_LT(colour_error / (opaque * 3), 4) << "mean colour error of the opaque pixels";
}

TEST(WebpEncode, QualityDecidesTheSize) {
  const uint32_t w = 96, h = 96;
  std::string px(size_t{w} * h * 4, '\xff');
  uint32_t seed = 7;
  for (size_t i = 0; i < px.size(); ++i) {
    // Unsigned arithmetic wraps, and the fixed seed repeats the same noise. Noise compresses
    // badly, which makes the quality show clearly in the size. Every fourth byte stays 0xff, so
    // the picture is opaque.
    seed = seed * 1103515245u + 12345u;
    if (i % 4 != 3) px[i] = static_cast<char>(seed >> 16);
  }
  auto low = platform::encode_webp(px, w, h, 10);
  auto high = platform::encode_webp(px, w, h, 100);
  ASSERT_TRUE(low && high);
  EXPECT_LT(low->size() * 2, high->size());
}

TEST(WebpEncode, RefusesSizesThePixelsDoNotFill) {
  // 16 bytes are exactly what 2 × 2 pixels need. The last check accepts them, while the case with
  // 15 fails by one byte; 16384 is one above WebP's largest side.
  const std::string four(16, '\0');
  struct Case {
    uint32_t w, h;
    size_t bytes;
    const char* error;
  } cases[] = {
      {0, 2, 16, "图片尺寸无效"},
      {2, 0, 16, "图片尺寸无效"},
      {16384, 1, 16384 * 4, "图片尺寸无效"},
      {2, 2, 15, "像素数据不足"},
  };
  for (const auto& c : cases) {
    const std::string px(c.bytes, '\0');
    auto r = platform::encode_webp(px, c.w, c.h, 92);
    ASSERT_FALSE(r) << c.w << "×" << c.h;
    EXPECT_EQ(r.error(), c.error) << c.w << "×" << c.h;
  }
  EXPECT_TRUE(platform::encode_webp(four, 2, 2, 92));
}

}  // namespace
