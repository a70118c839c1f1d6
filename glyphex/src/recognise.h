// Text recognition: the recognition model scores every class at every time step; a greedy
// connectionist-temporal-classification decoding turns that into text and a confidence.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace glyphex {

class OrtModel;
struct ModelOutput;

struct RecInput {
  std::vector<float> blob;
  int width = 0;         // scaled crop width
  int padded_width = 0;  // buffer width, a multiple of 8
};

// Width of the crop scaled to 48 pixels high, limited to 1 ... 3200.
int RecInputWidth(cv::Size crop);

RecInput PreprocessRec(const cv::Mat& crop_bgr);

struct Decoded {
  std::string text;
  float confidence = 0.0f;
};

// `scores` holds `steps` rows of `classes` values. Class 0 is the blank, class i in 1 ... n is
// keys[i - 1], class n + 1 is a space, higher classes are nothing but still count.
Decoded CtcGreedyDecode(const float* scores, size_t steps, size_t classes,
                        const std::vector<std::string>& keys);

// Decodes a recognition output [N, T, C] from the start of its data. Throws InferenceError
// when it has fewer than three dimensions or fewer than T x C values.
Decoded DecodeRecOutput(const ModelOutput& output, const std::vector<std::string>& keys);

Decoded Recognize(const OrtModel& model, const cv::Mat& crop_bgr,
                  const std::vector<std::string>& keys);

}  // namespace glyphex
