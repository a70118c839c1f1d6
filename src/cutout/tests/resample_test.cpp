/*
 * Checks the resampler and the mask normaliser on tiny inputs whose results can be worked out by
 * hand.
 */
#include "cutout/resample.h"

#include <gtest/gtest.h>

#include "cutout/remove_background.h"

namespace {

TEST(TriangleResize, KeepsSameSizeAndUniformPicturesAndAveragesNeighbours) {
  const std::vector<uint8_t> two = {0, 200};
  EXPECT_EQ(cutout::resize_triangle(two, 2, 1, 1, 2, 1), two);
  // Halving the width weighs both samples equally: (0 + 200) / 2 = 100.
  EXPECT_EQ(cutout::resize_triangle(two, 2, 1, 1, 1, 1), std::vector<uint8_t>{100});
  // One pixel stretched to a square and back.
  std::vector<uint8_t> one = {10, 20, 30};
  auto big = cutout::resize_triangle(one, 1, 1, 3, 5, 4);
  ASSERT_EQ(big.size(), 5u * 4 * 3);
  // Channels are interleaved, so i % 3 picks the source channel; any mixing between channels would
  // show here.
  for (size_t i = 0; i < big.size(); ++i) EXPECT_EQ(big[i], one[i % 3]);
  EXPECT_EQ(cutout::resize_triangle(big, 5, 4, 3, 1, 1), one);
  // Upscaling blends across an edge but keeps its ends.
  auto edge = cutout::resize_triangle({0, 255}, 2, 1, 1, 8, 1);
  EXPECT_EQ(edge.front(), 0);
  EXPECT_EQ(edge.back(), 255);
  for (size_t i = 1; i < edge.size(); ++i) EXPECT_LE(edge[i - 1], edge[i]);
}

TEST(NormalisedMask, StretchesValuesToBytesAndMakesAConstantMapTransparent) {
  const float constant[4] = {0.7f, 0.7f, 0.7f, 0.7f};
  // A constant map has a range of zero, so scaling by the range would divide by zero.
  EXPECT_EQ(cutout::normalised_mask(constant, 2), (std::vector<uint8_t>{0, 0, 0, 0}));
  const float ramp[4] = {-1.0f, 0.0f, 1.0f, 0.0f};
  // With minimum -1 and range 2, the value 0 becomes (0 + 1) / 2 * 255 = 127.5.
  EXPECT_EQ(cutout::normalised_mask(ramp, 2), (std::vector<uint8_t>{0, 128, 255, 128}));  // 127.5 rounds up
}

}  // namespace
