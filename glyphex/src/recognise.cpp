/*
 * Turns a text-line crop into text: the crop becomes a padded blob, the model scores it, and the
 * output's shape is checked before the greedy decoding walks the scores. The decoding itself
 * trusts the step and class counts it is given, so a direct caller must make sure the buffer holds
 * that many values. No state is kept between calls.
 */
#include "recognise.h"

#include <algorithm>
#include <cmath>

#include "ort_session.h"
#include "planar.h"

namespace glyphex {
namespace {

constexpr int kRecMaxWidth = 3200;

}  // namespace

int RecInputWidth(cv::Size crop) {
  const float w = std::ceil(static_cast<float>(kLineHeight) / static_cast<float>(crop.height) *
                            static_cast<float>(crop.width));
  // Clamping while still in float keeps a huge width from overflowing the cast. A crop 100 wide
  // and 32 high gives 150.
  return static_cast<int>(std::clamp(w, 1.0f, static_cast<float>(kRecMaxWidth)));
}

RecInput PreprocessRec(const cv::Mat& crop) {
  RecInput in;
  in.width = RecInputWidth(crop.size());
  // Rounds up to a multiple of 8: 150 becomes 152, and 152 stays.
  in.padded_width = (in.width + 7) / 8 * 8;
  in.blob = LineBlob(crop, in.width, in.padded_width);
  return in;
}

Decoded CtcGreedyDecode(const float* scores, size_t steps, size_t classes,
                        const std::vector<std::string>& keys) {
  Decoded out;
  size_t prev = 0;
  size_t count = 0;
  double sum = 0.0;
  for (size_t t = 0; t < steps; ++t) {
    const float* row = scores + t * classes;
    size_t idx = 0;
    float best = classes > 0 ? row[0] : 0.0f;
    if (classes >= 2) {
      for (size_t c = 1; c < classes; ++c) {
        // On a tie the lower class wins, so the blank beats an equal score.
        if (row[c] > best) {
          best = row[c];
          idx = c;
        }
      }
    }
    if (idx != 0 && idx != prev) {
      ++count;
      sum += best;
      if (idx - 1 < keys.size()) {
        out.text += keys[idx - 1];
      } else if (idx - 1 == keys.size()) {
        out.text += ' ';
      }
    }
    // Blanks are remembered too, which lets them separate real repeats: the classes 5 5 0 5 yield
    // two characters, not one or three.
    prev = idx;
  }
  // The mean covers the best scores of the counted steps only; blanks and repeats leave it
  // unchanged.
  out.confidence = count == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(count));
  return out;
}

Decoded Recognize(const OrtModel& model, const cv::Mat& crop,
                  const std::vector<std::string>& keys) {
  RecInput in = PreprocessRec(crop);
  return DecodeRecOutput(model.Run(in.blob, {1, 3, kLineHeight, in.padded_width}), keys);
}

Decoded DecodeRecOutput(const ModelOutput& out, const std::vector<std::string>& keys) {
  if (out.shape.size() < 3) {
    throw InferenceError("recognition output has " + std::to_string(out.shape.size()) +
                         " dimensions, expected 3");
  }
  const int64_t steps = out.shape[1];
  const int64_t classes = out.shape[2];
  // Dividing avoids the overflow that steps times classes could cause: 6000 values at 100 classes
  // allow 60 steps. Testing `classes > 0` first avoids a division by zero.
  if (steps < 0 || classes < 0 ||
      (classes > 0 && static_cast<uint64_t>(steps) > out.count / static_cast<uint64_t>(classes))) {
    throw InferenceError("recognition output of " + std::to_string(out.count) +
                         " values cannot hold " + std::to_string(steps) + " steps of " +
                         std::to_string(classes) + " classes");
  }
  return CtcGreedyDecode(out.data, static_cast<size_t>(steps), static_cast<size_t>(classes), keys);
}

}  // namespace glyphex
