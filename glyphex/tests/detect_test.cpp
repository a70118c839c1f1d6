/*
 * Follows text detection step by step on small synthetic data: sizing and normalising the picture,
 * laying it out as planes, viewing the model output as a map, and turning that map into ordered,
 * grown boxes in picture coordinates. No model runs here; the probability maps are painted by
 * hand, so expected corners can be worked out on paper. The ratios made by preprocessing are input
 * size over picture size, and postprocessing divides by them to get back to the picture.
 */
#include "detect.h"

#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "ort_session.h"

namespace glyphex {
namespace {

TEST(DetInput, ScalesTheLongerSideTo960AndRoundsUpTo32) {
  struct Case {
    cv::Size picture;
    cv::Size input;
  };
  // Sizes are width first. 1920 x 1080 is halved to 960 x 540, and 540 goes up to 544 = 17 * 32. A
  // smaller picture is not enlarged to 960: 100 x 50 is only rounded up to 128 x 64.
  const Case cases[] = {
      {{1920, 1080}, {960, 544}},
      {{100, 50}, {128, 64}},
      {{10, 10}, {32, 32}},
      {{960, 960}, {960, 960}},
      {{1080, 1920}, {544, 960}},
      {{64, 33}, {64, 64}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DetInputSize(c.picture), c.input) << c.picture;
  }
}

TEST(DetInput, RatiosMapTheInputBackToThePicture) {
  // cv::Mat takes rows before columns, so this is 1920 wide. The two ratios differ because only
  // the height needed rounding: 544 / 1080 is about 0.5037, not 0.5.
  const DetInput big = PreprocessDet(cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(0, 0, 0)));
  EXPECT_EQ(big.width, 960);
  EXPECT_EQ(big.height, 544);
  EXPECT_FLOAT_EQ(big.ratio_w, 0.5f);
  EXPECT_FLOAT_EQ(big.ratio_h, 544.0f / 1080.0f);
  EXPECT_EQ(big.blob.size(), 3u * 960 * 544);

  const DetInput small = PreprocessDet(cv::Mat(50, 100, CV_8UC3, cv::Scalar(0, 0, 0)));
  EXPECT_FLOAT_EQ(small.ratio_w, 1.28f);
  EXPECT_FLOAT_EQ(small.ratio_h, 1.28f);
}

TEST(DetInput, NormalisesEachPlaneWithItsOwnMeanAndDeviation) {
  // A 32 x 32 picture keeps its size, so each plane holds 1024 values. The first channel, 255,
  // lands in the first plane: channels keep the order of the Mat and are not swapped. Index 2 *
  // plane + 100 is row 3, column 4 of the third plane.
  const DetInput in = PreprocessDet(cv::Mat(32, 32, CV_8UC3, cv::Scalar(255, 0, 128)));
  const size_t plane = 32 * 32;
  EXPECT_NEAR(in.blob[0], (1.0f - 0.485f) / 0.229f, 1e-5);
  EXPECT_NEAR(in.blob[plane], (0.0f - 0.456f) / 0.224f, 1e-5);
  EXPECT_NEAR(in.blob[2 * plane + 100], (128.0f / 255.0f - 0.406f) / 0.225f, 1e-5);
}

TEST(HwcToNchwBlob, PutsEachChannelInItsOwnPlaneRowByRow) {
  cv::Mat m(2, 3, CV_32FC3);
  // Each value spells its own place: hundreds for the channel, tens for the row, units for the
  // column.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      m.at<cv::Vec3f>(r, c) = cv::Vec3f(float(r * 10 + c), float(100 + r * 10 + c),
                                        float(200 + r * 10 + c));
  const std::vector<float> blob = HwcToNchwBlob(m);
  const std::vector<float> expected = {0, 1, 2, 10, 11, 12, 100, 101, 102,
                                       110, 111, 112, 200, 201, 202, 210, 211, 212};
  EXPECT_EQ(blob, expected);
}

cv::Mat map_with_block(cv::Size size, cv::Rect block, float value) {
  cv::Mat map = cv::Mat::zeros(size, CV_32FC1);
  // The block must lie inside the map. map(block) is a view on the same pixels, so setTo writes
  // into the map itself.
  map(block).setTo(value);
  return map;
}

TEST(DbPostprocess, FindsNothingWithoutMarksOrWithSinglePixels) {
  const DetThresholds t;
  EXPECT_TRUE(DbPostprocess(t, cv::Mat::zeros(64, 64, CV_32FC1), 1, 1).empty());
  cv::Mat dots = cv::Mat::zeros(64, 64, CV_32FC1);
  dots.at<float>(10, 10) = 1.0f;
  dots.at<float>(30, 40) = 1.0f;
  EXPECT_TRUE(DbPostprocess(t, dots, 1, 1).empty());
  // At the threshold itself nothing counts as text.
  EXPECT_TRUE(DbPostprocess(t, map_with_block({64, 64}, {5, 5, 40, 20}, 0.3f), 1, 1).empty());
}

TEST(DbPostprocess, GrowsABlockByTheUnclipDistanceAndOrdersItsCorners) {
  // Contour corners (20,10)-(99,29): a 79 x 19 rectangle around (59.5, 19.5).
  const cv::Mat map = map_with_block({128, 64}, {20, 10, 80, 20}, 0.9f);
  const std::vector<Quad> boxes = DbPostprocess(DetThresholds{}, map, 1.0f, 1.0f);
  ASSERT_EQ(boxes.size(), 1u);
  // d = 79 * 19 * 1.6 / 196 = 12.2531; 7.747 ... 111.25 by -2.253 ... 41.25, cut toward zero.
  const Quad expected = {cv::Point(7, -2), cv::Point(111, -2), cv::Point(111, 41),
                         cv::Point(7, 41)};
  EXPECT_EQ(boxes[0], expected);

  // Halving the ratios doubles the coordinates, and the division comes before the cut to integers:
  // 7.747 / 0.5 = 15.49 gives 15, where cutting first would give 14.
  const std::vector<Quad> halved = DbPostprocess(DetThresholds{}, map, 0.5f, 0.5f);
  ASSERT_EQ(halved.size(), 1u);
  const Quad doubled = {cv::Point(15, -4), cv::Point(222, -4), cv::Point(222, 82),
                        cv::Point(15, 82)};
  EXPECT_EQ(halved[0], doubled);
}

TEST(DbPostprocess, DropsRectanglesUnderThreePixelsHighBeforeScoring) {
  // Three rows of pixels give a rotated rectangle 2 high, four rows give 3.
  EXPECT_TRUE(DbPostprocess(DetThresholds{}, map_with_block({128, 64}, {10, 10, 60, 3}, 1.0f), 1,
                            1).empty());
  EXPECT_EQ(DbPostprocess(DetThresholds{}, map_with_block({128, 64}, {10, 10, 60, 4}, 1.0f), 1, 1)
                .size(),
            1u);
}

TEST(DbPostprocess, KeepsABoxScoringExactlyTheBoxThreshold) {
  // The block is uniform, so its score is its value, 0.7. The braces set the map threshold, the
  // box threshold and the unclip ratio, in that order.
  const cv::Mat map = map_with_block({128, 64}, {20, 10, 80, 20}, 0.7f);
  EXPECT_EQ(DbPostprocess({0.3f, 0.7f, 1.6f}, map, 1, 1).size(), 1u);
  EXPECT_TRUE(DbPostprocess({0.3f, 0.70001f, 1.6f}, map, 1, 1).empty());
}

TEST(DbPostprocess, WithoutUnclipANarrowRectangleIsDropped) {
  // A height of 3 passes the first size test, as the four-row block above shows. With a ratio of 0
  // nothing grows, and a second, stricter test after growing drops it; a height of 6 passes both.
  const cv::Mat map = map_with_block({128, 64}, {10, 10, 60, 4}, 1.0f);  // 59 x 3
  EXPECT_TRUE(DbPostprocess({0.3f, 0.6f, 0.0f}, map, 1, 1).empty());
  const cv::Mat wider = map_with_block({128, 64}, {10, 10, 60, 7}, 1.0f);  // 59 x 6
  const std::vector<Quad> boxes = DbPostprocess({0.3f, 0.6f, 0.0f}, wider, 1, 1);
  ASSERT_EQ(boxes.size(), 1u);
  const Quad same = {cv::Point(10, 10), cv::Point(69, 10), cv::Point(69, 16), cv::Point(10, 16)};
  EXPECT_EQ(boxes[0], same);
}

TEST(DbPostprocess, AnUnclipRatioThatIsNoNumberDropsTheBoxInsteadOfOverflowing) {
  // Converting a float outside int range to int is undefined in C++, so such boxes must go before
  // the conversion. 1e30 is finite but gives a distance near 7.7e30; the last case divides 111.25
  // by 1e-9, about 1.1e11. A ratio of 1000 gives a distance of about 7658, which still fits.
  const cv::Mat map = map_with_block({128, 64}, {20, 10, 80, 20}, 0.9f);
  for (const float ratio : {INFINITY, NAN, 1e30f}) {
    EXPECT_TRUE(DbPostprocess({0.3f, 0.6f, ratio}, map, 1, 1).empty()) << ratio;
  }
  // Large but finite growth is kept, far outside the picture.
  const std::vector<Quad> far = DbPostprocess({0.3f, 0.6f, 1000.0f}, map, 1, 1);
  ASSERT_EQ(far.size(), 1u);
  EXPECT_LT(far[0][0].x, -1000);
  // Picture coordinates beyond int range are dropped too.
  EXPECT_TRUE(DbPostprocess({0.3f, 0.6f, 1.6f}, map, 1e-9f, 1e-9f).empty());
}

TEST(UnclipRect, MatchesGrowingEverySideByTheDistance) {
  const cv::RotatedRect rects[] = {
      {{59.5f, 19.5f}, {79.0f, 19.0f}, 90.0f},
      {{100.25f, 40.75f}, {200.0f, 12.5f}, 12.0f},
      {{30.0f, 30.0f}, {20.0f, 20.0f}, 45.0f},
      {{300.0f, 500.0f}, {9.0f, 400.0f}, 87.5f},
  };
  for (const cv::RotatedRect& rect : rects) {
    for (const float d : {0.0f, 1.5f, 12.2531f}) {
      const std::optional<cv::RotatedRect> grown = UnclipRect(rect, d);
      ASSERT_TRUE(grown.has_value());
      EXPECT_NEAR(grown->center.x, rect.center.x, 1e-3);
      EXPECT_NEAR(grown->center.y, rect.center.y, 1e-3);
      // Each side moves out by d, so both lengths gain 2 * d. Longer is compared with longer
      // because the result may call either side its width.
      const float expect_long = std::max(rect.size.width, rect.size.height) + 2 * d;
      const float expect_short = std::min(rect.size.width, rect.size.height) + 2 * d;
      EXPECT_NEAR(std::max(grown->size.width, grown->size.height), expect_long, 1e-3);
      EXPECT_NEAR(std::min(grown->size.width, grown->size.height), expect_short, 1e-3);
    }
  }
  // Shrinking past nothing leaves nothing.
  EXPECT_FALSE(UnclipRect({{10, 10}, {4, 4}, 0}, -3.0f).has_value());
  for (const float wild : {INFINITY, -INFINITY, NAN, 1e30f}) {
    EXPECT_FALSE(UnclipRect({{10, 10}, {4, 4}, 0}, wild).has_value());
  }
}

TEST(OrderCorners, SortsByXThenSplitsEachPairByY) {
  using P = cv::Point2f;
  struct Case {
    std::array<P, 4> in;
    std::array<P, 4> out;  // top-left, top-right, bottom-right, bottom-left
  };
  // The two leftmost points form the left pair, the other two the right pair, and the smaller y in
  // a pair is its top corner. In the diamond, (0,5) and (5,0) are the left pair, so (5,0) becomes
  // top-left.
  const Case cases[] = {
      {{P(0, 10), P(0, 0), P(20, 0), P(20, 10)}, {P(0, 0), P(20, 0), P(20, 10), P(0, 10)}},
      {{P(20, 10), P(20, 0), P(0, 10), P(0, 0)}, {P(0, 0), P(20, 0), P(20, 10), P(0, 10)}},
      // A diamond: the two middle corners share x and keep their input order.
      {{P(0, 5), P(5, 0), P(10, 5), P(5, 10)}, {P(5, 0), P(10, 5), P(5, 10), P(0, 5)}},
      // Equal y in a pair: the second of the left pair is top-left, the fourth top-right.
      {{P(1, 3), P(0, 3), P(5, 6), P(6, 6)}, {P(1, 3), P(6, 6), P(5, 6), P(0, 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(OrderCorners(c.in), c.out);
}

TEST(SortBoxesTopDown, OrdersByTheSmallestCornerY) {
  auto box = [](int top) {
    return Quad{cv::Point(0, top + 5), cv::Point(10, top), cv::Point(10, top + 20),
                cv::Point(0, top + 20)};
  };
  std::vector<Quad> boxes = {box(30), box(-4), box(12)};
  SortBoxesTopDown(boxes);
  EXPECT_EQ(boxes[0][1].y, -4);
  EXPECT_EQ(boxes[1][1].y, 12);
  EXPECT_EQ(boxes[2][1].y, 30);
}

TEST(DetMapFromOutput, ReadsTheLastTwoDimensionsAndRefusesOtherShapes) {
  // The output only points at these values, so the vector must stay alive while it is used.
  std::vector<float> values = {1, 2, 3, 4, 5, 6};
  ModelOutput out{{1, 1, 2, 3}, values.data(), values.size(), nullptr};
  const cv::Mat map = DetMapFromOutput(out);
  EXPECT_EQ(map.size(), cv::Size(3, 2));
  EXPECT_EQ(map.at<float>(1, 2), 6.0f);

  // Six values would fill a 1 x 6 map, yet two dimensions are refused. The next shape asks for 2 *
  // 3 values but comes with none. A 0 x 5 map needs no values, so a null pointer is accepted
  // there.
  ModelOutput flat{{1, 6}, values.data(), values.size(), nullptr};
  EXPECT_THROW(DetMapFromOutput(flat), InferenceError);
  ModelOutput too_few{{0, 1, 2, 3}, values.data(), 0, nullptr};
  EXPECT_THROW(DetMapFromOutput(too_few), InferenceError);
  ModelOutput empty{{1, 1, 0, 5}, nullptr, 0, nullptr};
  EXPECT_TRUE(DetMapFromOutput(empty).empty());
}

}  // namespace
}  // namespace glyphex
