/*
 * Resizes byte images in two passes over precomputed weights. taps_for works out, for one axis,
 * which source samples feed each output sample and how strongly; resize_triangle applies the
 * vertical set into a float buffer and the horizontal set to that buffer. Values are rounded to
 * bytes once, at the very end, so the two passes do not add up rounding errors.
 */
#include "cutout/resample.h"

#include <algorithm>
#include <cmath>

namespace cutout {
namespace {

// The source samples and normalised weights of one output sample along one axis.
struct Taps {
  uint32_t first = 0;
  std::vector<float> weights;
};

// Maps n source samples to m output ones. For n = 4, m = 2 the first output has centre 1 and
// support 2, so it reads samples 0 to 2 with weights 0.75, 0.75, 0.25, which become about 0.43,
// 0.43, 0.14.
std::vector<Taps> taps_for(uint32_t n, uint32_t m) {
  std::vector<Taps> all(m);
  const double ratio = double(n) / double(m);
  // Shrinking widens the triangle so that no source sample is skipped; enlarging keeps it at 1,
  // which blends neighbouring samples.
  const double support = std::max(ratio, 1.0);
  for (uint32_t i = 0; i < m; ++i) {
    const double centre = (i + 0.5) * ratio;
    // Clamped so that at the borders the window stays inside the source and holds at least one
    // sample.
    int64_t lo = std::clamp<int64_t>(int64_t(std::floor(centre - support)), 0, int64_t(n) - 1);
    int64_t hi = std::clamp<int64_t>(int64_t(std::ceil(centre + support)), lo + 1, int64_t(n));
    Taps& t = all[i];
    t.first = uint32_t(lo);
    double sum = 0;
    for (int64_t j = lo; j < hi; ++j) {
      double w = 1.0 - std::abs((double(j) - (centre - 0.5)) / support);
      w = w > 0 ? w : 0;
      t.weights.push_back(float(w));
      sum += w;
    }
    if (sum <= 0) {
      // No sample in reach carries weight: take the nearest one whole.
      std::fill(t.weights.begin(), t.weights.end(), 0.0f);
      size_t nearest = std::min<size_t>(size_t(std::clamp<double>(centre - double(lo), 0, double(hi - lo - 1))),
                                        t.weights.size() - 1);
      t.weights[nearest] = 1.0f;
      continue;
    }
    // Makes the weights sum to 1, so a flat area keeps its value even where the border cuts the
    // triangle.
    for (float& w : t.weights) w = float(w / sum);
  }
  return all;
}

}  // namespace

std::vector<uint8_t> resize_triangle(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                     uint32_t channels, uint32_t new_width, uint32_t new_height) {
  // Tested before the zero sizes, so an unchanged size returns the input as it is.
  if (width == new_width && height == new_height) return pixels;
  if (width == 0 || height == 0 || new_width == 0 || new_height == 0) return {};
  const size_t c = channels;
  // Vertical pass: width × new_height.
  std::vector<float> mid(size_t(width) * new_height * c);
  const auto vtaps = taps_for(height, new_height);
  for (uint32_t y = 0; y < new_height; ++y) {
    const Taps& t = vtaps[y];
    float* row = &mid[size_t(y) * width * c];
    for (size_t k = 0; k < t.weights.size(); ++k) {
      const float w = t.weights[k];
      if (w == 0) continue;
      const uint8_t* src = &pixels[size_t(t.first + k) * width * c];
      for (size_t x = 0; x < size_t(width) * c; ++x) row[x] += w * float(src[x]);
    }
  }
  // Horizontal pass: new_width × new_height, clamped and rounded.
  std::vector<uint8_t> out(size_t(new_width) * new_height * c);
  const auto htaps = taps_for(width, new_width);
  for (uint32_t y = 0; y < new_height; ++y) {
    const float* row = &mid[size_t(y) * width * c];
    uint8_t* dst = &out[size_t(y) * new_width * c];
    for (uint32_t x = 0; x < new_width; ++x) {
      const Taps& t = htaps[x];
      for (size_t ch = 0; ch < c; ++ch) {
        float v = 0;
        for (size_t k = 0; k < t.weights.size(); ++k) v += t.weights[k] * row[(t.first + k) * c + ch];
        // Rounds to nearest, and the clamp keeps small floating-point overshoots from wrapping
        // round in the byte.
        dst[size_t(x) * c + ch] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
      }
    }
  }
  return out;
}

}  // namespace cutout
