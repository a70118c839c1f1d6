#pragma once
// The newest grabbed capture: its pixels (kept for the tile fallback and the copied
// hand-over) and which of its tiles have been served.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/screen_capture.h"

namespace capture {

// The pixels of one capture, bgra8 top-down, read-only once built.
class PixelSource {
 public:
  // Over the grab's shared segment (label "shared-mapped").
  static std::shared_ptr<const PixelSource> mapped(std::shared_ptr<const platform::PixelSegment> segment,
                                                   size_t byte_length);
  // Owned bytes (label "owned-vec").
  static std::shared_ptr<const PixelSource> owned(std::vector<uint8_t> bytes);

  std::span<const uint8_t> bytes() const { return bytes_; }
  const char* storage() const { return segment_ ? "shared-mapped" : "owned-vec"; }
  const platform::PixelSegment* segment() const { return segment_.get(); }

 private:
  std::shared_ptr<const platform::PixelSegment> segment_;
  std::vector<uint8_t> owned_;
  std::span<const uint8_t> bytes_;
};

struct ShotRecord {
  std::vector<uint8_t> tiles_served;
  uint64_t capture_id = 0;
  std::shared_ptr<const PixelSource> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  bool shared_handled = false;
};

// The record behind its lock; every access is a short field operation.
class ShotBuffer {
 public:
  void replace(ShotRecord record) {
    std::shared_ptr<const PixelSource> old;
    std::lock_guard lock(mu_);
    old = std::move(record_.pixels);  // freed outside the lock when this was the last holder
    record_ = std::move(record);
  }
  void clear() { replace(ShotRecord{}); }
  // Clears only the record of `capture_id`.
  bool clear_if(uint64_t capture_id) {
    std::shared_ptr<const PixelSource> old;
    std::lock_guard lock(mu_);
    if (record_.capture_id != capture_id) return false;
    old = std::move(record_.pixels);
    record_ = ShotRecord{};
    return true;
  }
  template <class F>
  auto with(F&& f) {
    std::lock_guard lock(mu_);
    return f(record_);
  }

 private:
  std::mutex mu_;
  ShotRecord record_;
};

}  // namespace capture
