#pragma once
// Whether a frame of the overlay page shows this capture's picture: a few pixels of the grab,
// looked up again in the frame. A frame that shows a blank page (white before the page's first
// picture, black where the last picture was cleared) fails; the picture as it is, or under the
// overlay's shade, passes, with a third of the points free for the page's own panels.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/geometry.h"

namespace capture {

struct PictureSample {
  geometry::Point at;  // physical pixels from the capture's top left
  uint32_t bgra = 0;   // 0xAARRGGBB as the grab holds it; alpha ignored
};

// The grab's pixels at a grid of points, off the centre where the page puts its hints.
// `pixels` is bgra8 top-down, width × height × 4 bytes; empty when it is not.
std::vector<PictureSample> picture_samples(std::span<const uint8_t> pixels, uint32_t width, uint32_t height);

// `shown[i]` is what the frame holds at `samples[i].at`, nullopt where it could not be read.
// True when enough readable points show their grab pixel, as it is or uniformly darkened;
// also true when no point could be read (nothing is known against the frame).
bool shows_picture(std::span<const PictureSample> samples, std::span<const std::optional<uint32_t>> shown);

}  // namespace capture
