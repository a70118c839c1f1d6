#include "classify.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "detect.h"
#include "ort_session.h"

namespace glyphex {
namespace {

constexpr int kClsHeight = 48;
constexpr int kClsWidth = 192;

}  // namespace

int ClsInputWidth(cv::Size crop) {
  const float w = std::ceil(static_cast<float>(crop.width) / static_cast<float>(crop.height) *
                            static_cast<float>(kClsHeight));
  return static_cast<int>(std::clamp(w, 1.0f, static_cast<float>(kClsWidth)));
}

bool IsUpsideDown(float upright, float upside_down, float threshold) {
  return upside_down > upright && upside_down >= threshold;
}

bool ClassifyUpsideDown(const OrtModel& model, const cv::Mat& crop) {
  const int w = ClsInputWidth(crop.size());
  cv::Mat resized;
  cv::resize(crop, resized, cv::Size(w, kClsHeight), 0, 0, cv::INTER_LINEAR);
  cv::Mat scaled;
  resized.convertTo(scaled, CV_32FC3, 2.0 / 255.0, -1.0);
  cv::Mat padded = cv::Mat::zeros(kClsHeight, kClsWidth, CV_32FC3);
  scaled.copyTo(padded(cv::Rect(0, 0, w, kClsHeight)));
  std::vector<float> blob = HwcToNchwBlob(padded);

  return UpsideDownFromOutput(model.Run(blob, {1, 3, kClsHeight, kClsWidth}));
}

bool UpsideDownFromOutput(const ModelOutput& out) {
  if (out.shape.size() >= 2 && out.shape[1] < 2) return false;
  if (out.count < 2) {
    throw InferenceError("classifier output holds only " + std::to_string(out.count) +
                         " of the 2 scores it needs");
  }
  return IsUpsideDown(out.data[0], out.data[1]);
}

}  // namespace glyphex
