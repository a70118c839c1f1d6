/*
 * Turns interleaved three-channel float pictures into planar buffers, and scales, normalises and
 * pads a text-line crop before that step.
 */
#include "planar.h"

#include <opencv2/imgproc.hpp>

namespace glyphex {

std::vector<float> HwcToNchwBlob(const cv::Mat& hwc) {
  const int h = hwc.rows;
  const int w = hwc.cols;
  std::vector<float> blob(static_cast<size_t>(3) * h * w);
  const size_t plane = static_cast<size_t>(h) * w;
  for (int r = 0; r < h; ++r) {
    const cv::Vec3f* row = hwc.ptr<cv::Vec3f>(r);
    for (int c = 0; c < w; ++c) {
      const size_t at = static_cast<size_t>(r) * w + c;
      blob[at] = row[c][0];
      // In a picture of 2 rows and 3 columns a plane holds 6 values, so row 1, column 2 lands at
      // 5, 11 and 17.
      blob[plane + at] = row[c][1];
      blob[2 * plane + at] = row[c][2];
    }
  }
  return blob;
}

std::vector<float> LineBlob(const cv::Mat& crop, int width, int padded_width) {
  cv::Mat resized;
  cv::resize(crop, resized, cv::Size(width, kLineHeight), 0, 0, cv::INTER_LINEAR);
  cv::Mat scaled;
  resized.convertTo(scaled, CV_32FC3, 2.0 / 255.0, -1.0);
  cv::Mat padded = cv::Mat::zeros(kLineHeight, padded_width, CV_32FC3);
  // The rectangle must fit inside the padded matrix, so width may not exceed padded_width.
  scaled.copyTo(padded(cv::Rect(0, 0, width, kLineHeight)));
  return HwcToNchwBlob(padded);
}

}  // namespace glyphex
