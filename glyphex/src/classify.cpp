/*
 * Decides whether a text crop is upside down by running a classifier on a fixed-width input and
 * comparing the first two scores it returns.
 */
#include "classify.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ort_session.h"
#include "planar.h"

namespace glyphex {
namespace {

constexpr int kClsWidth = 192;

}  // namespace

int ClsInputWidth(cv::Size crop) {
  const float w = std::ceil(static_cast<float>(crop.width) / static_cast<float>(crop.height) *
                            static_cast<float>(kLineHeight));
  // Limited while still a float, because casting an out-of-range float to int is undefined; a 400
  // x 50 crop gives 384, cut to 192.
  return static_cast<int>(std::clamp(w, 1.0f, static_cast<float>(kClsWidth)));
}

bool IsUpsideDown(float upright, float upside_down, float threshold) {
  return upside_down > upright && upside_down >= threshold;
}

bool ClassifyUpsideDown(const OrtModel& model, const cv::Mat& crop) {
  std::vector<float> blob = LineBlob(crop, ClsInputWidth(crop.size()), kClsWidth);
  return UpsideDownFromOutput(model.Run(blob, {1, 3, kLineHeight, kClsWidth}));
}

bool UpsideDownFromOutput(const ModelOutput& out) {
  // Tested before the count, so a one-class output of shape {1, 1} answers false instead of
  // throwing.
  if (out.shape.size() >= 2 && out.shape[1] < 2) return false;
  if (out.count < 2) {
    throw InferenceError("classifier output holds only " + std::to_string(out.count) +
                         " of the 2 scores it needs");
  }
  return IsUpsideDown(out.data[0], out.data[1]);
}

}  // namespace glyphex
