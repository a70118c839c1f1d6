// The 180-degree direction classifier.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace glyphex {

class OrtModel;
struct ModelOutput;

inline constexpr float kClsThresh = 0.9f;

// Width of the crop scaled to 48 pixels high, limited to 1 ... 192.
int ClsInputWidth(cv::Size crop);

// Upside down only when that score beats the upright one and reaches the threshold.
bool IsUpsideDown(float upright, float upside_down, float threshold = kClsThresh);

// Reads [upright, upside down] from the start of a classifier output; an output whose second
// dimension holds fewer than two classes answers false. Throws InferenceError when fewer than
// two values are there to read.
bool UpsideDownFromOutput(const ModelOutput& output);

// The classifier's answer for one crop. Throws InferenceError when the output holds
// fewer than the two scores it reads.
bool ClassifyUpsideDown(const OrtModel& model, const cv::Mat& crop_bgr);

}  // namespace glyphex
