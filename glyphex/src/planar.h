// The planar float buffers [1, 3, H, W] that all three models take.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace glyphex {

// One plane per source channel, in the source's channel order, each plane row by row.
std::vector<float> HwcToNchwBlob(const cv::Mat& hwc_float3);

// A text-line crop for the classifier or the recognition model: scaled to `width` x 48,
// values mapped from 0 ... 255 to -1 ... 1, placed at the left of zeros `padded_width` wide.
std::vector<float> LineBlob(const cv::Mat& crop_bgr, int width, int padded_width);

inline constexpr int kLineHeight = 48;

}  // namespace glyphex
