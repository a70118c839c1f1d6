// Text detection: a differentiable-binarisation model answers a text probability per pixel;
// the map becomes quadrilateral boxes in picture coordinates.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "ocr_types.h"
#include "planar.h"

namespace glyphex {

class OrtModel;
struct ModelOutput;

struct DetInput {
  std::vector<float> blob;
  int height = 0;
  int width = 0;
  float ratio_h = 1.0f;
  float ratio_w = 1.0f;
};

// Model input size for a picture: longer side at most 960, each side a multiple of 32, at least 32.
cv::Size DetInputSize(cv::Size picture);

DetInput PreprocessDet(const cv::Mat& picture_bgr);

// Grows a rotated rectangle by `distance` on every side (Clipper offset, mitred corners).
// Gives nothing when the offset leaves no area, or for a distance that is not a number or
// is beyond a million pixels.
std::optional<cv::RotatedRect> UnclipRect(const cv::RotatedRect& rect, float distance);

// Orders four corners as top-left, top-right, bottom-right, bottom-left.
std::array<cv::Point2f, 4> OrderCorners(const std::array<cv::Point2f, 4>& corners);

// `map` is a CV_32F matrix of H_out rows by W_out columns.
std::vector<Quad> DbPostprocess(const DetThresholds& thresholds, const cv::Mat& map,
                                float ratio_h, float ratio_w);

void SortBoxesTopDown(std::vector<Quad>& boxes);

// The probability map of a detection output [N, C, H_out, W_out], read from the start of its
// data; borrows the output's buffer. Throws InferenceError for any other shape.
cv::Mat DetMapFromOutput(const ModelOutput& output);

// Runs the detection model on the picture; boxes come unsorted.
std::vector<Quad> DetectBoxes(const OrtModel& model, const DetThresholds& thresholds,
                              const cv::Mat& picture_bgr);
// The same on a picture already made into the model's input (PreprocessDet); the input's
// buffer is handed to the model as it is.
std::vector<Quad> DetectBoxes(const OrtModel& model, const DetThresholds& thresholds,
                              DetInput& input);

}  // namespace glyphex
