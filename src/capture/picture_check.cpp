#include "capture/picture_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace capture {
namespace {

constexpr int kColumns = 4, kRows = 3;
// Levels a channel may differ by (blending rounds, the page's near-transparent repaint nudge).
constexpr int kTolerance = 8;
// The overlay's shade darkens the picture; anything from a light to a heavy shade counts.
constexpr double kMinShade = 0.3;

int channel(uint32_t v, int i) { return static_cast<int>((v >> (8 * i)) & 0xff); }

bool looks_like(uint32_t grabbed, uint32_t shown) {
  int brightest = 0;
  for (int i = 0; i < 3; ++i)
    if (channel(grabbed, i) > channel(grabbed, brightest)) brightest = i;
  const int top = channel(grabbed, brightest);
  if (top <= kTolerance) return std::max({channel(shown, 0), channel(shown, 1), channel(shown, 2)}) <= 2 * kTolerance;
  const double f = std::min(1.0, static_cast<double>(channel(shown, brightest)) / top);
  if (f < kMinShade) return false;
  for (int i = 0; i < 3; ++i)
    if (std::abs(channel(shown, i) - static_cast<int>(std::lround(f * channel(grabbed, i)))) > kTolerance) return false;
  return true;
}

}  // namespace

std::vector<PictureSample> picture_samples(std::span<const uint8_t> pixels, uint32_t width, uint32_t height) {
  std::vector<PictureSample> out;
  if (width == 0 || height == 0 || pixels.size() != size_t{width} * height * 4) return out;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      // Cell centres: with an even number of columns none lies on the middle.
      const uint32_t x = static_cast<uint32_t>((2 * c + 1) * uint64_t{width} / (2 * kColumns));
      const uint32_t y = static_cast<uint32_t>((2 * r + 1) * uint64_t{height} / (2 * kRows));
      const uint8_t* p = pixels.data() + (size_t{y} * width + x) * 4;
      uint32_t bgra = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
      out.push_back({{static_cast<int>(x), static_cast<int>(y)}, bgra});
    }
  }
  return out;
}

bool shows_picture(std::span<const PictureSample> samples, std::span<const std::optional<uint32_t>> shown) {
  size_t readable = 0, alike = 0;
  for (size_t i = 0; i < samples.size() && i < shown.size(); ++i) {
    if (!shown[i]) continue;
    ++readable;
    alike += looks_like(samples[i].bgra, *shown[i]);
  }
  return readable == 0 || alike * 3 >= readable * 2;
}

}  // namespace capture
