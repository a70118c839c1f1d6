/*
 * Pins down the pixel arithmetic on pictures of one or two pixels, written as byte lists. Scanning
 * for transparency and removing it are tested apart, so the opaque_rgb cases pass the flag by
 * hand.
 */
#include "clipboard/picture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using clipboard::compose_on_white;
using clipboard::has_transparency;
using clipboard::opaque_rgb;

// Building the string byte by byte keeps zero bytes, at which a plain C string would end.
std::string px(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

TEST(ClipboardPicture, TransparencyIsFoundAnywhereAndOnlyInTheAlphaBytes) {
  EXPECT_FALSE(has_transparency(px({0, 0, 0, 255, 12, 34, 56, 255})));
  // The one lowered alpha byte is in the last pixel and is off by just 1, so a scan that stops
  // early or allows a tolerance fails here.
  EXPECT_TRUE(has_transparency(px({0, 0, 0, 255, 12, 34, 56, 254})));
  EXPECT_TRUE(has_transparency(px({0, 0, 0, 0})));
  // Colour bytes below 255 are not transparency.
  EXPECT_FALSE(has_transparency(px({1, 2, 3, 255})));
  EXPECT_FALSE(has_transparency(""));
}

// In the last row the third channel is (100 × 1 + 255 × 254) / 255 = 254.39, which is cut to 254.
TEST(ClipboardPicture, ComposingOverWhiteFollowsTheIntegerFormula) {
  struct Case {
    std::string rgba;
    std::string rgb;
  } cases[] = {
      {px({10, 20, 30, 255}), px({10, 20, 30})},      // opaque: unchanged
      {px({10, 20, 30, 0}), px({255, 255, 255})},     // fully transparent: white
      {px({0, 0, 0, 128}), px({127, 127, 127})},      // (0 × 128 + 255 × 127) / 255 = 127
      {px({255, 0, 100, 1}), px({255, 254, 254})},    // truncating division
  };
  for (const auto& c : cases) EXPECT_EQ(compose_on_white(c.rgba), c.rgb);
}

TEST(ClipboardPicture, AnOpaquePictureKeepsItsColoursAndOneWithTransparencyIsComposed) {
  const std::string opaque = px({1, 2, 3, 255, 4, 5, 6, 255});
  EXPECT_EQ(opaque_rgb(opaque, false), px({1, 2, 3, 4, 5, 6}));
  const std::string clear = px({1, 2, 3, 255, 4, 5, 6, 0});
  // The first pixel has alpha 255 and comes through composing unchanged; the second has alpha 0,
  // so its colour gives way to white.
  EXPECT_EQ(opaque_rgb(clear, true), px({1, 2, 3, 255, 255, 255}));
}

}  // namespace
