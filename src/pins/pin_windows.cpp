/*
 * Carries pins through their life: creation, placement, hiding, mouse passthrough and closing. A
 * picture pin is created, placed and shown in one call, while a paste pin's window stays hidden
 * until place_pin or place_pin_at positions it. Content and state sit in the shared registry under
 * locks, and windows are reached through the host by label. Only a failed creation is reported
 * from the host; moving, sizing and showing are best effort.
 */
#include "pins/pin_windows.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/base64.h"
#include "pins/placement.h"
#include "settings/settings_file.h"

namespace pins {
namespace {

std::vector<std::string> pin_windows(PinHost& host) {
  auto labels = host.window_labels();
  std::erase_if(labels, [](const std::string& l) { return !is_pin_label(l); });
  return labels;
}

// A failed reading, zero or a negative factor counts as 1.0, so lengths are never scaled to
// nothing.
double scale_or_one(PinHost& host, const std::string& label) {
  auto s = host.scale_factor(label);
  return s && *s > 0 ? *s : 1.0;
}

Status missing_window(const std::string& label) { return fmt::format("窗口 {} 不存在", label); }

// The label comes from a page: only a pin's window is a pin, so no other page's window is
// moved, shown or closed through these commands.
bool pin_window_exists(const PinContext& ctx, const std::string& label) {
  return is_pin_label(label) && ctx.host.window_exists(label);
}

// The move comes before the show, so a hidden pin first appears in its final place.
void place_and_show(PinHost& host, const std::string& label, geometry::Point p) {
  (void)host.set_physical_position(label, p.x, p.y);
  (void)host.show(label);
  (void)host.focus(label);
}

}  // namespace

Status create_pin_window(PinHost& host, const std::string& label, const std::string& query) {
  if (auto err = host.create_window(label, query)) return fmt::format("创建 Pin 窗口失败: {}", *err);
  return kOk;
}

Status pin_image(const PinContext& ctx, const std::string& png_base64, int32_t x, int32_t y, uint32_t w, uint32_t h) {
  // Decoding comes first, so bad input uses up no label and leaves nothing in the registry.
  auto png = base64::decode(png_base64);
  if (!png) return fmt::format("base64 解码失败: {}", png.error());
  const std::string label = new_pin_label(ctx.reg);
  spdlog::debug("[Pin] 创建 {} pos=({},{}) size={}x{} bytes={}", label, x, y, w, h, png->size());
  // The bytes must be in place before the window exists, because its page fetches them by label.
  locked(ctx.reg.buffers, [&](auto& m) { m[label] = std::move(*png); });
  if (auto err = create_pin_window(ctx.host, label, "id=" + label)) return err;

  // The host takes signed sizes, so larger values are capped: 3000000000 becomes 2147483647
  // instead of turning negative.
  const auto pw = static_cast<int32_t>(std::min<uint32_t>(w, INT32_MAX));
  const auto ph = static_cast<int32_t>(std::min<uint32_t>(h, INT32_MAX));
  (void)ctx.host.set_physical_position(label, x, y);
  (void)ctx.host.set_physical_size(label, pw, ph);
  // The content, not the frame, starts at the selection's corner.
  auto outer = ctx.host.outer_position(label);
  auto inner = ctx.host.inner_position(label);
  // Without a frame the two positions are equal and the first move was already right. If either
  // cannot be read, the pin stays where it is.
  if (outer && inner && !(*outer == *inner)) {
    const geometry::Point p = outer_for_content({x, y}, *outer, *inner);
    (void)ctx.host.set_physical_position(label, p.x, p.y);
  }
  (void)ctx.host.show(label);
  (void)ctx.host.focus(label);
  register_pin_window(ctx.reg, label);
  mark_placed(ctx.reg, label);
  spdlog::debug("[Pin] {} 已显示", label);
  ctx.host.send_event("pin_created");
  return kOk;
}

Result<PastePayload> paste_content(PinRegistry& reg, const std::string& label) {
  // The payload is copied, not taken, so the same page can ask again and close_pin still finds it.
  auto payload = locked(reg.payloads, [&](auto& m) -> std::optional<PastePayload> {
    auto it = m.find(label);
    if (it == m.end()) return std::nullopt;
    return it->second;
  });
  if (!payload) return Error{fmt::format("贴图内容 {} 不存在", label)};
  return *payload;
}

Status place_pin(const PinContext& ctx, const std::string& label, int32_t cx, int32_t cy, double w_css, double h_css) {
  if (!pin_window_exists(ctx, label)) return missing_window(label);
  const double scale = scale_or_one(ctx.host, label);
  const int32_t pw = physical_length(w_css, scale);
  const int32_t ph = physical_length(h_css, scale);
  (void)ctx.host.set_logical_size(label, w_css, h_css);
  // (cx, cy) is the wanted centre, so it also picks the monitor the pin is kept inside.
  const geometry::Point p = clamp_into_monitor(centred_on({cx, cy}, pw, ph), pw, ph, ctx.host.monitor_at({cx, cy}));
  spdlog::debug("[Pin] {} 定位 中心=({},{}) 尺寸={}x{} → ({},{})", label, cx, cy, pw, ph, p.x, p.y);
  place_and_show(ctx.host, label, p);
  mark_placed(ctx.reg, label);
  return kOk;
}

Status place_pin_at(const PinContext& ctx, const std::string& label, int32_t x, int32_t y, double w_css, double h_css) {
  if (!pin_window_exists(ctx, label)) return missing_window(label);
  (void)ctx.host.set_logical_size(label, w_css, h_css);
  const double scale = scale_or_one(ctx.host, label);
  const int32_t pw = physical_length(w_css, scale);
  const int32_t ph = physical_length(h_css, scale);
  // Here (x, y) is the top left corner. The monitor is chosen by the pin's centre, because the
  // corner alone may lie on a neighbouring screen.
  const geometry::Point centre = window_centre({x, y}, pw, ph);
  auto monitor = ctx.host.monitor_at(centre);
  // A saved position can lie on a screen that is no longer connected; the primary monitor then
  // takes the pin.
  if (!monitor) monitor = ctx.host.primary_monitor();
  place_and_show(ctx.host, label, clamp_into_monitor({x, y}, pw, ph, monitor));
  mark_placed(ctx.reg, label);
  return kOk;
}

void close_pin(const PinContext& ctx, const std::string& label, const CloseRequest& req) {
  auto payload = locked(ctx.reg.payloads, [&](auto& m) -> std::optional<PastePayload> {
    auto it = m.find(label);
    if (it == m.end()) return std::nullopt;
    return it->second;
  });
  // Text and colour pins have no entry here, so their record keeps no bytes.
  auto bytes = locked(ctx.reg.buffers, [&](auto& m) -> std::optional<std::string> {
    auto it = m.find(label);
    if (it == m.end()) return std::nullopt;
    return it->second;
  });
  // Only pins with a payload can be reopened. pin_image stores none, so closing such a pin just
  // destroys its window.
  if (payload) {
    ClosedPin record;
    record.payload = std::move(*payload);
    // Any view left from an earlier reopening is dropped; the one sent with this request is kept
    // in the record instead.
    record.payload.restore.reset();
    record.bytes = std::move(bytes);
    record.base_w = req.base_w;
    record.base_h = req.base_h;
    record.view = req.view;
    const uint32_t limit = settings::load_settings().max_restorable_closed_pins;
    locked(ctx.reg.closed, [&](auto& stack) {
      // A limit of zero also forgets pins closed earlier, not just this one.
      if (limit == 0) {
        stack.clear();
        return;
      }
      // The newest record is at the back and the oldest leaves from the front: with limit 2,
      // closing C after A and B leaves B and C.
      stack.push_back(std::move(record));
      while (stack.size() > limit) stack.pop_front();
    });
  }
  if (pin_window_exists(ctx, label)) (void)ctx.host.destroy(label);
}

// Removes the window without keeping a record, so paste cannot bring this pin back.
void destroy_pin(const PinContext& ctx, const std::string& label) {
  if (pin_window_exists(ctx, label)) (void)ctx.host.destroy(label);
}

void toggle_hide_all(const PinContext& ctx) {
  const bool was_hidden = ctx.reg.hidden.load();
  const auto labels = pin_windows(ctx.host);
  // With no pins the flag stays as it is, so the next call does not start from a state that
  // nothing shows.
  if (labels.empty()) return;
  for (const auto& l : labels) (void)(was_hidden ? ctx.host.show(l) : ctx.host.hide(l));
  ctx.reg.hidden.store(!was_hidden);
}

// Switches the pin under the pointer, or gives the mouse back to all pins when there is none. The
// test uses window rectangles, so a pin that already lets the mouse through can still be found and
// switched back.
void toggle_passthrough(const PinContext& ctx) {
  const geometry::Point c = ctx.host.cursor_pos();
  const auto labels = pin_windows(ctx.host);
  std::optional<std::string> under;
  for (const auto& l : labels) {
    auto vis = ctx.host.visible(l);
    // Hidden pins, and those whose state or geometry cannot be read, do not count as being under
    // the pointer.
    if (!vis || !*vis) continue;
    auto pos = ctx.host.outer_position(l);
    auto size = ctx.host.outer_size(l);
    if (!pos || !size) continue;
    if (geometry::contains(geometry::Rect{pos->x, pos->y, size->width, size->height}, c)) {
      under = l;
      break;
    }
  }
  // The set changes under its lock; the windows change after it is released.
  std::vector<std::pair<std::string, bool>> changes;
  locked(ctx.reg.passthrough, [&](auto& set) {
    if (under) {
      // insert reports whether the label was new. The first call on a pin adds it and turns
      // passthrough on; the second finds it, erases it and turns passthrough off.
      const bool through = set.insert(*under).second;
      if (!through) set.erase(*under);
      changes.emplace_back(*under, through);
      return;
    }
    for (const auto& l : labels) {
      if (set.count(l)) changes.emplace_back(l, false);
    }
    // Clearing the whole set also drops labels whose windows are gone and which therefore got no
    // change above.
    set.clear();
  });
  for (const auto& [label, through] : changes) (void)ctx.host.set_click_through(label, through);
}

}  // namespace pins
