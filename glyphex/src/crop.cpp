/*
 * Turns a detected quadrilateral into pixels the recogniser can read and into a plain rectangle
 * for the report. The engine first asks for the clipped bounds and drops the box if too little of
 * it lies on the picture. It then warps the original, unclipped corners into an upright crop, so
 * the reported rectangle and the crop may differ.
 */
#include "crop.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace glyphex {
namespace {

float distance(const cv::Point2f& a, const cv::Point2f& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

std::optional<cv::Rect> ClippedBounds(const Quad& box, cv::Size picture) {
  int min_x = box[0].x, max_x = box[0].x, min_y = box[0].y, max_y = box[0].y;
  for (const cv::Point& p : box) {
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  // 64-bit ends: corners far outside the picture must not overflow the width.
  const int64_t left = std::max<int64_t>(min_x, 0);
  const int64_t top = std::max<int64_t>(min_y, 0);
  // Corners are pixels that belong to the box, so the end is one past the largest: x from 10 to 19
  // gives a width of 10.
  const int64_t right = std::min<int64_t>(static_cast<int64_t>(max_x) + 1, picture.width);
  const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(max_y) + 1, picture.height);
  if (right - left < 2 || bottom - top < 2) return std::nullopt;
  return cv::Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top));
}

// A crop of 20 x 30 gives exactly 1.5 and counts as tall, 20 x 29 does not. The width must not be
// zero; CropBox checks that before it asks.
bool IsTallCrop(int width, int height) {
  return static_cast<float>(height) / static_cast<float>(width) >= 1.5f;
}

std::optional<cv::Mat> CropBox(const cv::Mat& picture, const Quad& box) {
  const cv::Point2f p0(static_cast<float>(box[0].x), static_cast<float>(box[0].y));
  const cv::Point2f p1(static_cast<float>(box[1].x), static_cast<float>(box[1].y));
  const cv::Point2f p2(static_cast<float>(box[2].x), static_cast<float>(box[2].y));
  const cv::Point2f p3(static_cast<float>(box[3].x), static_cast<float>(box[3].y));
  // Opposite sides of a skewed box differ in length; the longer one sets the size, so neither is
  // squeezed. The corners must run round the box from the top-left one, as OrderCorners leaves
  // them.
  const float w = std::max(distance(p0, p1), distance(p2, p3));
  const float h = std::max(distance(p1, p2), distance(p3, p0));
  if (w < 2.0f || h < 2.0f) return std::nullopt;

  const cv::Point2f src[4] = {p0, p1, p2, p3};
  const cv::Point2f dst[4] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
  const cv::Mat transform = cv::getPerspectiveTransform(src, dst, cv::DECOMP_LU);
  cv::Mat crop;
  // The size drops the fraction, so a side of 100.7 gives 100 pixels. Corners may lie outside the
  // picture; the replicated border fills those parts with the nearest edge pixels instead of
  // black.
  cv::warpPerspective(picture, crop, transform,
                      cv::Size(static_cast<int>(w), static_cast<int>(h)), cv::INTER_CUBIC,
                      cv::BORDER_REPLICATE);
  if (crop.empty() || crop.cols < 2 || crop.rows < 2) return std::nullopt;
  if (IsTallCrop(crop.cols, crop.rows)) {
    cv::Mat turned;
    cv::rotate(crop, turned, cv::ROTATE_90_CLOCKWISE);
    return turned;
  }
  return crop;
}

}  // namespace glyphex
