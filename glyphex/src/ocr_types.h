// Records shared by the steps of one OCR run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace glyphex {

// Four integer corners: top-left, top-right, bottom-right, bottom-left, in picture pixels.
// Corners may lie outside the picture.
using Quad = std::array<cv::Point, 4>;

struct DetThresholds {
  float det_thresh = 0.3f;
  float box_thresh = 0.6f;
  float unclip_ratio = 1.6f;
};

struct OcrLine {
  std::string text;  // UTF-8, never empty
  float confidence = 0.0f;
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
};

struct OcrResult {
  double inference_ms = 0.0;
  uint64_t memory_mb = 0;
  std::vector<OcrLine> lines;
};

}  // namespace glyphex
