/*
 * Builds a capture's read-only pixels from a shared segment or an owned vector; the object keeps
 * alive the memory that `bytes_` views.
 */
#include "capture/shot_buffer.h"

namespace capture {

std::shared_ptr<const PixelSource> PixelSource::mapped(std::shared_ptr<const platform::PixelSegment> segment,
                                                       size_t byte_length) {
  auto p = std::make_shared<PixelSource>();
  // Clamped, so a `byte_length` beyond the segment cannot make the view overrun it.
  p->bytes_ = std::span<const uint8_t>(segment->data(), std::min(byte_length, segment->size()));
  p->segment_ = std::move(segment);
  return p;
}

std::shared_ptr<const PixelSource> PixelSource::owned(std::vector<uint8_t> bytes) {
  auto p = std::make_shared<PixelSource>();
  p->owned_ = std::move(bytes);
  p->bytes_ = p->owned_;
  return p;
}

}  // namespace capture
