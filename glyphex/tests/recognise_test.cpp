/*
 * Pins the text recognition steps with small made-up inputs: box clipping and cropping, the
 * upside-down decision, the scaling of a crop into network input, and the decoding of scores into
 * text. Pictures are plain coloured matrices and network outputs are hand-written float arrays, so
 * no model is loaded. The values sit on both sides of each limit, which makes these cases the
 * place to look when a threshold or a rounding changes.
 */
#include "recognise.h"

#include <gtest/gtest.h>

#include "classify.h"
#include "crop.h"
#include "ort_session.h"

namespace glyphex {
namespace {

Quad rect_box(int x, int y, int w, int h) {
  return {cv::Point(x, y), cv::Point(x + w, y), cv::Point(x + w, y + h), cv::Point(x, y + h)};
}

// Both end pixels count: corners at x 10 and 50 give a width of 41. Starting at -5 instead, the
// box covers -5 to 35, and columns 0 to 35 remain, which is 36. A remainder under two pixels on
// either side gives no rectangle.
TEST(ClippedBounds, IsTheInclusiveBoundingRectangleCutToThePicture) {
  const cv::Size picture(100, 60);
  struct Case {
    Quad box;
    std::optional<cv::Rect> bounds;
  };
  const Case cases[] = {
      {rect_box(10, 20, 40, 20), cv::Rect(10, 20, 41, 21)},
      {rect_box(-5, 20, 40, 20), cv::Rect(0, 20, 36, 21)},
      {rect_box(80, 50, 40, 40), cv::Rect(80, 50, 20, 10)},
      {rect_box(-50, 10, 40, 20), std::nullopt},   // wholly left of the picture
      {rect_box(-10, 10, 10, 20), std::nullopt},   // one pixel wide once clipped
      {rect_box(10, 59, 30, 30), std::nullopt},    // one pixel high once clipped
      {rect_box(200, 10, 30, 30), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClippedBounds(c.box, picture), c.bounds) << c.box[0];
  }
}

TEST(CropBox, RefusesBoxesUnderTwoPixelsOnASide) {
  const cv::Mat picture(100, 100, CV_8UC3, cv::Scalar(255, 255, 255));
  EXPECT_FALSE(CropBox(picture, rect_box(10, 10, 1, 30)).has_value());
  EXPECT_FALSE(CropBox(picture, rect_box(10, 10, 30, 1)).has_value());
  EXPECT_FALSE(CropBox(picture, rect_box(10, 10, 0, 0)).has_value());
}

// Height divided by width decides, and the limit itself turns: 30/20 is 1.5 and swaps the sides,
// while 30/21 is about 1.43 and keeps them.
TEST(CropBox, TurnsCropsAtLeastOneAndAHalfTimesAsHighAsWide) {
  const cv::Mat picture(100, 100, CV_8UC3, cv::Scalar(255, 255, 255));
  struct Case {
    int w, h;
    cv::Size crop;
  };
  const Case cases[] = {
      {10, 30, {30, 10}},  // ratio 3
      {20, 30, {30, 20}},  // exactly 1.5
      {21, 30, {21, 30}},  // just under 1.5
      {40, 12, {40, 12}},
  };
  for (const Case& c : cases) {
    const std::optional<cv::Mat> crop = CropBox(picture, rect_box(10, 10, c.w, c.h));
    ASSERT_TRUE(crop.has_value());
    EXPECT_EQ(crop->size(), c.crop) << c.w << "x" << c.h;
  }
}

// Picture rows 10 to 19 are white, so the upper third of the 10x30 box is. After a clockwise turn,
// row r of the crop becomes column 29 - r: column 27 comes from white row 2, column 3 from black
// row 26. A turn the other way would swap the two results.
TEST(CropBox, TurnsClockwiseSoTheTopEndsOnTheRight) {
  cv::Mat picture(100, 100, CV_8UC3, cv::Scalar(0, 0, 0));
  picture(cv::Rect(0, 0, 100, 20)).setTo(cv::Scalar(255, 255, 255));  // top of the box is white
  const std::optional<cv::Mat> crop = CropBox(picture, rect_box(10, 10, 10, 30));
  ASSERT_TRUE(crop.has_value());
  ASSERT_EQ(crop->size(), cv::Size(30, 10));
  EXPECT_GT(crop->at<cv::Vec3b>(5, 27)[0], 200);
  EXPECT_LT(crop->at<cv::Vec3b>(5, 3)[0], 50);
}

// The width is 48 times the aspect ratio, kept between 1 and 192: 300x10 gives 1440 and is cut,
// 1x100 gives 0.48 and still yields one column.
TEST(Classifier, InputWidthFollowsTheAspectUpTo192) {
  EXPECT_EQ(ClsInputWidth({300, 10}), 192);  // 1440 before the limit
  EXPECT_EQ(ClsInputWidth({100, 48}), 100);
  EXPECT_EQ(ClsInputWidth({101, 48}), 101);
  EXPECT_EQ(ClsInputWidth({1, 100}), 1);
}

// The limit of 0.9 is inclusive. At 0.85 upside down is the likelier answer, yet the crop stays as
// it is.
TEST(Classifier, TurnsOnlyAConfidentUpsideDownAnswer) {
  struct Case {
    float upright, upside_down;
    bool turn;
  };
  const Case cases[] = {
      {0.05f, 0.95f, true}, {0.15f, 0.85f, false}, {0.5f, 0.5f, false},
      {0.1f, 0.9f, true},   {0.95f, 0.05f, false}, {0.0f, 1.0f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUpsideDown(c.upright, c.upside_down), c.turn) << c.upright << "," << c.upside_down;
  }
}

// The output is given as shape, data, value count and an unused null. A flat shape of two scores
// reads like a batch of one; an empty shape or a lone score throws.
TEST(Classifier, ReadsTwoScoresAndRefusesShorterOutputs) {
  std::vector<float> scores = {0.05f, 0.95f};
  EXPECT_TRUE(UpsideDownFromOutput({{1, 2}, scores.data(), 2, nullptr}));
  EXPECT_TRUE(UpsideDownFromOutput({{2}, scores.data(), 2, nullptr}));
  // A single class in the second dimension answers "upright" without reading.
  EXPECT_FALSE(UpsideDownFromOutput({{1, 1}, scores.data(), 1, nullptr}));
  EXPECT_THROW(UpsideDownFromOutput({{}, scores.data(), 1, nullptr}), InferenceError);
  EXPECT_THROW(UpsideDownFromOutput({{1}, scores.data(), 1, nullptr}), InferenceError);
}

// Width is 48 times the aspect ratio, from 1 up to 3200, then padded to the next multiple of 8:
// 100 becomes 104, while 144 already fits and gets no padding.
TEST(PreprocessRec, ScalesToHeight48AndPadsToAMultipleOf8) {
  struct Case {
    cv::Size crop;
    int width, padded;
  };
  const Case cases[] = {
      {{100, 48}, 100, 104},
      {{10000, 10}, 3200, 3200},
      {{30, 10}, 144, 144},
      {{1, 200}, 1, 8},
  };
  for (const Case& c : cases) {
    const RecInput in = PreprocessRec(cv::Mat(c.crop, CV_8UC3, cv::Scalar(255, 0, 255)));
    EXPECT_EQ(in.width, c.width) << c.crop;
    EXPECT_EQ(in.padded_width, c.padded) << c.crop;
    // Must stop the test on a mismatch, since the checks below index into the blob.
    ASSERT_EQ(in.blob.size(), 3u * 48 * c.padded);
    // 255 maps to 1, 0 to -1, the padding stays 0.
    EXPECT_FLOAT_EQ(in.blob[0], 1.0f);
    // The blob holds one whole colour plane after another, so this index is the first pixel of the
    // second plane, where the crop has 0.
    EXPECT_FLOAT_EQ(in.blob[48 * c.padded], -1.0f);
    if (c.padded > c.width) {
      EXPECT_FLOAT_EQ(in.blob[c.padded - 1], 0.0f);
    }
  }
}

// Builds T steps of C scores where step t's best class is best[t] with score top[t].
std::vector<float> steps(const std::vector<size_t>& best, const std::vector<float>& top,
                         size_t classes) {
  // Every other class gets 0.01, so a score in `top` has to exceed that to win its step. `top`
  // needs an entry for each step.
  std::vector<float> scores(best.size() * classes, 0.01f);
  for (size_t t = 0; t < best.size(); ++t) scores[t * classes + best[t]] = top[t];
  return scores;
}

// Class 0 is the blank and class k stands for keys[k - 1], so 5 is "e" and 7 is "g". The blank
// between the fives keeps them as two letters. Each run counts with the score of its first step:
// 0.8, 0.7 and 0.5 are averaged, 0.6 and 0.4 are left out.
TEST(CtcGreedyDecode, CollapsesRunsAndSplitsRepeatsAtBlanks) {
  const std::vector<std::string> keys = {"a", "b", "c", "d", "e", "f", "g", "h"};  // n = 8
  const std::vector<float> scores =
      steps({0, 5, 5, 0, 5, 7, 7}, {0.9f, 0.8f, 0.6f, 0.9f, 0.7f, 0.5f, 0.4f}, 11);
  const Decoded d = CtcGreedyDecode(scores.data(), 7, 11, keys);
  EXPECT_EQ(d.text, "eeg");  // entries 4, 4 and 6
  EXPECT_FLOAT_EQ(d.confidence, static_cast<float>((0.8 + 0.7 + 0.5) / 3.0));
}

// The class that yields no text still counts in the confidence: its 0.6 makes the mean 3.5 / 5 =
// 0.7, whereas the four visible characters alone would give 0.725.
TEST(CtcGreedyDecode, ClassAboveTheDictionaryIsASpaceThenNothing) {
  const std::vector<std::string> keys = {"x", "y"};  // n = 2: class 3 is a space, 4 nothing
  const std::vector<float> scores = steps({1, 3, 2, 4, 1}, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f}, 5);
  const Decoded d = CtcGreedyDecode(scores.data(), 5, 5, keys);
  EXPECT_EQ(d.text, "x yx");
  EXPECT_FLOAT_EQ(d.confidence, static_cast<float>((0.9 + 0.8 + 0.7 + 0.6 + 0.5) / 5.0));
}

// With no character there is nothing to average, so the result is 0 rather than a division by zero
// or the blanks' 0.9.
TEST(CtcGreedyDecode, AllBlankGivesNoTextAndZeroConfidence) {
  const std::vector<float> scores = steps({0, 0, 0}, {0.9f, 0.9f, 0.9f}, 4);
  const Decoded d = CtcGreedyDecode(scores.data(), 3, 4, {"a", "b"});
  EXPECT_EQ(d.text, "");
  EXPECT_EQ(d.confidence, 0.0f);
}

// With n = 0 the space moves down to class n + 1 = 1, and class 2 yields nothing.
TEST(CtcGreedyDecode, EmptyDictionaryReadsClassOneAsASpace) {
  const std::vector<float> scores = steps({1, 2, 0, 1}, {0.9f, 0.9f, 0.9f, 0.9f}, 3);
  EXPECT_EQ(CtcGreedyDecode(scores.data(), 4, 3, {}).text, "  ");
}

// Classes 2 and 3 tie at 0.7 and the lower one gives keys[1]. With one class per step, class 0
// wins whatever its score, so even 0.9 reads as blank.
TEST(CtcGreedyDecode, TiesGoToTheLowestClassAndOneClassIsAlwaysBlank) {
  std::vector<float> tie = {0.1f, 0.2f, 0.7f, 0.7f};
  EXPECT_EQ(CtcGreedyDecode(tie.data(), 1, 4, {"a", "b", "c"}).text, "b");
  std::vector<float> single = {0.9f, 0.8f};
  const Decoded d = CtcGreedyDecode(single.data(), 2, 1, {"a"});
  EXPECT_EQ(d.text, "");
  EXPECT_EQ(d.confidence, 0.0f);
}

// The shape is batch, steps, classes. Two dimensions are refused even though the twelve values are
// there, and so is an empty batch, which has no values to decode.
TEST(DecodeRecOutput, NeedsThreeDimensionsAndTheirValues) {
  const std::vector<float> scores = steps({1, 0, 2}, {0.9f, 0.9f, 0.9f}, 4);
  EXPECT_EQ(DecodeRecOutput({{1, 3, 4}, scores.data(), 12, nullptr}, {"a", "b"}).text, "ab");
  EXPECT_THROW(DecodeRecOutput({{1, 12}, scores.data(), 12, nullptr}, {"a"}), InferenceError);
  EXPECT_THROW(DecodeRecOutput({{0, 3, 4}, scores.data(), 0, nullptr}, {"a"}), InferenceError);
}

}  // namespace
}  // namespace glyphex
