// Cutting a detected box out of the picture as an upright rectangle.
#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "ocr_types.h"

namespace glyphex {

// The box's bounding rectangle clipped to the picture; nothing when what is left is
// empty or narrower or lower than 2 pixels.
std::optional<cv::Rect> ClippedBounds(const Quad& box, cv::Size picture);

// Perspective-warps the box into a W x H crop; crops at least 1.5 times as high as wide are
// turned 90 degrees clockwise. Nothing for boxes or crops under 2 pixels on a side.
std::optional<cv::Mat> CropBox(const cv::Mat& picture_bgr, const Quad& box);

// Whether a crop of this size stands on its side and is turned before reading.
bool IsTallCrop(int width, int height);

}  // namespace glyphex
