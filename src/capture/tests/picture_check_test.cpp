/*
 * Tests the decision whether colours read back from a displayed frame still show a given capture.
 * picture_samples takes reference points and their colours from the capture's bytes, and
 * shows_picture compares them, index by index, with what was read at those points. The cases
 * distort the samples to mark out the limits: shading and a few covered points are accepted, blank
 * or differently coloured frames are not.
 */
#include "capture/picture_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace capture {
namespace {

// A 40 × 30 capture whose every pixel has its own colour (bgra8, opaque).
std::vector<uint8_t> gradient(uint32_t w = 40, uint32_t h = 30) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = px.data() + (size_t{y} * w + x) * 4;
      // Blue steps by 4 a column and green by 5 a row, so no two pixels are equal. At the default
      // size the bytes do not wrap: blue ends at 60 + 39 × 4 = 216 and green at 40 + 29 × 5 = 185.
      p[0] = static_cast<uint8_t>(60 + x * 4), p[1] = static_cast<uint8_t>(40 + y * 5), p[2] = 200, p[3] = 255;
    }
  return px;
}

// Scales the three colour bytes with rounding, so 200 at 0.65 becomes 130. The top byte is not
// copied and comes out as 0, so a shaded sample also differs from the capture in alpha.
uint32_t shade(uint32_t v, double f) {
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) out |= static_cast<uint32_t>(((v >> (8 * i)) & 0xff) * f + 0.5) << (8 * i);
  return out;
}

TEST(PictureSamples, AGridOffTheCentreReadFromTopDownRows) {
  auto px = gradient();
  auto s = picture_samples(px, 40, 30);
  ASSERT_EQ(s.size(), 12u);
  EXPECT_EQ(s.front().at, (geometry::Point{5, 5}));
  EXPECT_EQ(s.back().at, (geometry::Point{35, 25}));
  for (const auto& p : s) {
    EXPECT_NE(p.at, (geometry::Point{20, 15}));
    // Read as a little-endian number, the bytes put alpha 0xff on top, then red 0xc8 (200), green
    // and blue.
    EXPECT_EQ(p.bgra, 0xffc80000u | uint32_t(40 + p.at.y * 5) << 8 | uint32_t(60 + p.at.x * 4)) << p.at.x << "," << p.at.y;
  }
  EXPECT_TRUE(picture_samples(px, 41, 30).empty()) << "a size that does not fit the bytes";
  EXPECT_TRUE(picture_samples({}, 0, 0).empty());
}

TEST(ShowsPicture, TellsTheCapturesPictureFromBlankOrOtherFrames) {
  auto px = gradient();
  auto samples = picture_samples(px, 40, 30);
  auto frame = [&](auto pixel) {
    std::vector<std::optional<uint32_t>> shown;
    for (size_t i = 0; i < samples.size(); ++i) shown.push_back(pixel(i, samples[i].bgra));
    return shown;
  };
  // Of the twelve points, four covered ones leave eight matches and pass, while five leave seven
  // and fail. Points without a reading drop out of the count, so six matches out of six readable
  // points are enough.
  struct Case {
    std::string what;
    std::vector<std::optional<uint32_t>> shown;
    bool passes;
  } cases[] = {
      {"the picture as it is", frame([](size_t, uint32_t v) { return v; }), true},
      {"the picture under the overlay's shade", frame([](size_t, uint32_t v) { return shade(v, 0.65); }), true},
      {"a selection unshaded, the rest shaded",
       frame([](size_t i, uint32_t v) { return i % 2 ? v : shade(v, 0.5); }), true},
      {"panels over a third of the points",
       frame([](size_t i, uint32_t v) { return i < 4 ? 0xfff0f0f0u : v; }), true},
      {"panels over more than a third", frame([](size_t i, uint32_t v) { return i < 5 ? 0xfff0f0f0u : v; }), false},
      {"a white page (before the first picture)", frame([](size_t, uint32_t) { return 0xffffffffu; }), false},
      {"a cleared, black picture", frame([](size_t, uint32_t) { return 0xff000000u; }), false},
      {"a shade too deep to be the overlay's", frame([](size_t, uint32_t v) { return shade(v, 0.1); }), false},
      {"another picture", frame([](size_t, uint32_t v) { return v ^ 0x00406000u; }), false},
      {"the colours swapped", frame([](size_t, uint32_t v) { return (v & 0xff00ff00u) | (v >> 16 & 0xff) | (v & 0xff) << 16; }), false},
      {"nothing readable: nothing to hold against the frame", frame([](size_t, uint32_t) { return std::nullopt; }), true},
      {"unreadable points do not count",
       frame([](size_t i, uint32_t v) -> std::optional<uint32_t> { return i < 6 ? std::nullopt : std::optional(v); }), true},
  };
  for (const auto& c : cases) EXPECT_EQ(shows_picture(samples, c.shown), c.passes) << c.what;
}

TEST(ShowsPicture, ADarkDesktopIsNotMatchedByAWhitePage) {
  // Black passes here although the gradient refuses it: the channels 2, 3 and 4 are almost 0
  // themselves, while white is far brighter than any shade of them.
  std::vector<PictureSample> samples(12, PictureSample{{1, 1}, 0xff020304u});
  std::vector<std::optional<uint32_t>> white(12, 0xffffffffu), dark(12, 0xff000000u);
  EXPECT_FALSE(shows_picture(samples, white));
  EXPECT_TRUE(shows_picture(samples, dark));
}

}  // namespace
}  // namespace capture
