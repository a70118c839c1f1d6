#include "recording/overlay_hit.h"

#include <atomic>
#include <mutex>

#include <spdlog/spdlog.h>

namespace recording {
namespace {

std::mutex g_mutex;
std::shared_ptr<OverlayHost> g_host;
std::atomic<bool> g_running{false};

std::shared_ptr<OverlayHost> host() {
  std::lock_guard lock(g_mutex);
  return g_host;
}

// The window takes the mouse everywhere; a failure is only logged, as the page cannot act on it.
void whole_window_input(OverlayHost& h) {
  if (auto err = h.set_input_area(kOverlayLabel, std::nullopt)) spdlog::debug("[录屏] 恢复标注窗口鼠标输入失败: {}", *err);
}

// The page draws the frame this far outside the region, at most.
constexpr int32_t kFrameRing = 4;

}  // namespace

void install_overlay_host(std::shared_ptr<OverlayHost> h) {
  std::lock_guard lock(g_mutex);
  g_host = std::move(h);
}

std::optional<geometry::Rect> hit_rect(int32_t x, int32_t y, uint32_t w, uint32_t h) {
  const auto right = static_cast<int32_t>(static_cast<uint32_t>(x) + w);
  const auto bottom = static_cast<int32_t>(static_cast<uint32_t>(y) + h);
  if (right <= x || bottom <= y) return std::nullopt;
  return geometry::from_edges(x, y, right, bottom);
}

std::vector<geometry::Rect> frame_ring(const geometry::Rect& r, int32_t width) {
  const int64_t l = r.x, t = r.y, rt = r.right(), b = r.bottom();
  return {geometry::from_edges(l - width, t - width, rt + width, t), geometry::from_edges(l - width, b, rt + width, b + width),
          geometry::from_edges(l - width, t, l, b), geometry::from_edges(rt, t, rt + width, b)};
}

Status enter_record_overlay(int32_t x, int32_t y, uint32_t w, uint32_t h, std::optional<geometry::Rect> frame,
                            std::optional<geometry::Rect> shown) {
  auto hst = host();
  if (!hst || !hst->window_exists(kOverlayLabel)) return std::string("标注窗口不存在");
  // An empty rectangle leaves nothing that takes the mouse: the whole overlay lets it through.
  const geometry::Rect area = hit_rect(x, y, w, h).value_or(geometry::Rect{});
  if (auto err = hst->set_input_area(kOverlayLabel, area)) {
    spdlog::warn("[录屏] 设置标注窗口鼠标区域失败: {}", *err);
  }
  std::vector<geometry::Rect> visible;
  if (shown && !geometry::empty(*shown)) visible.push_back(*shown);
  else if (!geometry::empty(area)) visible.push_back(area);
  if (frame && !geometry::empty(*frame)) {
    for (const geometry::Rect& side : frame_ring(*frame, kFrameRing)) visible.push_back(side);
  }
  if (auto err = hst->set_visible_areas(kOverlayLabel, visible)) spdlog::warn("[录屏] 设置标注窗口可见区域失败: {}", *err);
  g_running = true;
  return std::nullopt;
}

void leave_record_overlay() {
  g_running = false;
  auto hst = host();
  if (!hst || !hst->window_exists(kOverlayLabel)) return;
  whole_window_input(*hst);
  if (auto err = hst->set_visible_areas(kOverlayLabel, std::nullopt)) spdlog::debug("[录屏] 恢复标注窗口可见区域失败: {}", *err);
}

// While the bar is dragged the whole window takes the mouse; what is drawn stays as it was,
// so the desktop does not go dark under a window that cannot be see-through.
void pause_overlay_hit() {
  g_running = false;
  auto hst = host();
  if (hst && hst->window_exists(kOverlayLabel)) whole_window_input(*hst);
}

bool overlay_running() { return g_running; }

}  // namespace recording
