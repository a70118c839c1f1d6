// Backend-independent pieces of the screen capture layer and the null backend.
#include "platform/screen_capture.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/pixel_segment.h"

namespace platform {

std::optional<geometry::Rect> bounding_box(const std::vector<geometry::Rect>& monitors) {
  bool any = false;
  // Edges are 64-bit because x + width can pass the 32-bit range. Monitors {0, 0, 1920, 1080} and
  // {-1280, 0, 1280, 1024} give left -1280 and right 1920, so the box is {-1280, 0, 3200, 1080}.
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  for (const auto& m : monitors) {
    if (m.width <= 0 || m.height <= 0) continue;
    int64_t r = int64_t{m.x} + m.width, b = int64_t{m.y} + m.height;
    if (!any) {
      left = m.x, top = m.y, right = r, bottom = b;
      any = true;
    } else {
      left = std::min<int64_t>(left, m.x), top = std::min<int64_t>(top, m.y);
      right = std::max(right, r), bottom = std::max(bottom, b);
    }
  }
  // Monitors that each fit in 32 bits can still lie so far apart that their common width or height
  // does not; that counts as no box.
  if (!any || right - left > INT32_MAX || bottom - top > INT32_MAX) return std::nullopt;
  return geometry::Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                     static_cast<int32_t>(bottom - top)};
}

std::optional<geometry::Rect> nearest_monitor(const std::vector<geometry::Rect>& monitors, geometry::Point p) {
  std::optional<geometry::Rect> best;
  int64_t best_distance = INT64_MAX;
  for (const auto& m : monitors) {
    if (m.width <= 0 || m.height <= 0) continue;
    // The last pixel inside, not the edge after it: a monitor at 0 with width 1920 ends at 1919,
    // so a point at 1920 is at distance 1.
    int64_t right = int64_t{m.x} + m.width - 1, bottom = int64_t{m.y} + m.height - 1;
    int64_t dx = p.x < m.x ? int64_t{m.x} - p.x : (p.x > right ? p.x - right : 0);
    int64_t dy = p.y < m.y ? int64_t{m.y} - p.y : (p.y > bottom ? p.y - bottom : 0);
    int64_t d = dx * dx + dy * dy;
    // Distances are squared, which keeps their order without a root. A point inside has distance
    // 0, and on a tie the monitor listed first wins.
    if (d < best_distance) best_distance = d, best = m;
  }
  return best;
}

namespace {

class NullScreenCapture final : public ScreenCapture {
 public:
  explicit NullScreenCapture(NullScreenSetup setup) : setup_(std::move(setup)) {}

  Capabilities capabilities() const override { return {.shared_memory_grab = true}; }
  std::optional<geometry::Rect> virtual_desktop() override { return bounding_box(setup_.monitors); }
  std::vector<geometry::Rect> monitors() override { return setup_.monitors; }

  Result<std::shared_ptr<const PixelSegment>> segment_for(uint32_t width, uint32_t height) override {
    size_t size = size_t{width} * height * 4;
    // Only the byte count decides: 1920×1080 and 1080×1920 both need 8,294,400 bytes and share a
    // segment. When creation fails, the old segment stays in place, though the generation has
    // moved on.
    if (!segment_ || segment_->size() != size) {
      auto made = make_pixel_segment(size, ++generation_);
      if (!made) return Error{made.error()};
      segment_ = *made;
    }
    return std::shared_ptr<const PixelSegment>(segment_);
  }

  Status warm_segment(uint32_t width, uint32_t height) override {
    // Any segment will do, whatever its size; a later grab that needs another size replaces it
    // through segment_for.
    if (segment_) return kOk;
    auto seg = segment_for(width, height);
    return seg ? kOk : Status(seg.error());
  }

  Result<Grab> grab(const geometry::Rect& rect) override {
    // Must come before segment_for, whose unsigned parameters would turn a negative width into a
    // huge one.
    if (rect.width <= 0 || rect.height <= 0) return Error{"empty grab rectangle"};
    auto seg = segment_for(rect.width, rect.height);
    if (!seg) return Error{seg.error()};
    // segment_for has just left the same memory in segment_; its own result is const, so the
    // writable view is taken from the member.
    auto* px = reinterpret_cast<uint32_t*>(writable_data(*segment_));
    std::fill(px, px + segment_->size() / 4, setup_.fill);
    return Grab{*seg, static_cast<uint32_t>(rect.width), static_cast<uint32_t>(rect.height), {}};
  }

  std::vector<WindowInfo> snapshot_windows(std::optional<uint64_t> exclude) override {
    std::vector<WindowInfo> out;
    for (auto w : setup_.windows) {
      if (exclude && w.handle == *exclude) continue;
      // Numbered after the exclusion, so the indexes have no gap: of three windows with the second
      // excluded, the others get 0 and 1. The loop works on copies, which keeps the setup intact
      // for the next snapshot.
      w.z_index = out.size();
      out.push_back(std::move(w));
    }
    return out;
  }

  std::optional<geometry::Point> cursor_pos() override { return setup_.cursor; }

  Status freeze(const geometry::Rect&) override { return std::string("no screen to show a frozen desktop on"); }
  void thaw(std::optional<uint64_t>) override {}
  bool frozen() const override { return false; }

 private:
  NullScreenSetup setup_;
  std::shared_ptr<PixelSegment> segment_;
  uint64_t generation_ = 0;
};

}  // namespace

std::unique_ptr<ScreenCapture> null_screen_capture(NullScreenSetup setup) {
  return std::make_unique<NullScreenCapture>(std::move(setup));
}

}  // namespace platform
