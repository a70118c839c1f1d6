/*
 * Decides what a paste does and creates the pin for it. The clipboard content is reduced to a
 * signature, which is compared with the last pasted one and with those of the live pins; the
 * result is a reopened pin, a focused one or a new one. New and reopened pins share one order: a
 * fresh label, then the registry entries, then the window, and registration only once the window
 * exists.
 */
#include "pins/paste.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "pins/signature.h"
#include "settings/settings_file.h"

namespace pins {
namespace {

using clipboard::PasteKind;

const char* kind_name(PasteKind k) {
  switch (k) {
    case PasteKind::Image: return "image";
    case PasteKind::Color: return "color";
    default: return "text";
  }
}

// The live pin already showing this content, if its window still exists. A label whose
// window has gone is dropped from the signatures.
std::optional<std::string> live_pin_with(const PinContext& ctx, const std::string& sig) {
  // The label is copied out and the lock released before the host is asked, since host calls are
  // carried to the main thread and may wait for it.
  auto label = locked(ctx.reg.live_sigs, [&](auto& m) -> std::optional<std::string> {
    for (const auto& [l, s] : m) {
      if (s == sig) return l;
    }
    return std::nullopt;
  });
  if (!label) return std::nullopt;
  if (ctx.host.window_exists(*label)) return label;
  locked(ctx.reg.live_sigs, [&](auto& m) { m.erase(*label); });
  return std::nullopt;
}

Status create_paste_pin(const PinContext& ctx, clipboard::PasteContent content, const std::string& sig) {
  const std::string label = new_pin_label(ctx.reg);
  PastePayload payload{kind_name(content.kind), std::nullopt, std::nullopt, std::nullopt};
  // Picture bytes go to the buffers, where the pin scheme finds them by label; text and colours
  // travel inside the payload.
  if (content.kind == PasteKind::Image) {
    locked(ctx.reg.buffers, [&](auto& m) { m[label] = std::move(content.value); });
  } else if (content.kind == PasteKind::Text) {
    payload.text = std::move(content.value);
  } else {
    payload.hex = std::move(content.value);
  }
  const geometry::Point cursor = ctx.host.cursor_pos();
  // The entries are stored before the window is created, because its page can ask for them by
  // label as soon as it loads.
  locked(ctx.reg.payloads, [&](auto& m) { m[label] = std::move(payload); });
  locked(ctx.reg.live_sigs, [&](auto& m) { m[label] = sig; });
  locked(ctx.reg.last_paste_sig, [&](auto& last) { last = sig; });
  if (auto err = create_pin_window(ctx.host, label, paste_query(label, cursor))) return err;
  register_pin_window(ctx.reg, label);
  spdlog::debug("[Paste] 创建 {} @cursor=({},{})", label, cursor.x, cursor.y);
  ctx.host.send_event("paste_created");
  return kOk;
}

}  // namespace

// Label "a" with the pointer at (10, -5) gives "paste=a&cx=10&cy=-5".
std::string paste_query(const std::string& label, geometry::Point cursor) {
  return fmt::format("paste={}&cx={}&cy={}", label, cursor.x, cursor.y);
}

std::string restore_query(const std::string& label, double base_w, double base_h) {
  // fmt's shortest form reads back exactly: 320 for 320.0, 320.5 for 320.5.
  return fmt::format("paste={}&restore=1&bw={}&bh={}", label, base_w, base_h);
}

Status paste_action(const PinContext& ctx, const ClipboardRead& read) {
  const bool convert = settings::load_settings().convert_file_path_to_image;
  clipboard::PasteContent content = read(convert);
  // Taken before the content is moved into the new pin. No signature means there is nothing to
  // paste.
  const std::optional<std::string> sig = content_signature(content);
  const bool same = locked(ctx.reg.last_paste_sig, [&](auto& last) { return sig && last && *last == *sig; });
  if (!sig || same) {
    // Closing pin A and pasting A again finds the same signature and one closed pin, so the newest
    // closed pin reopens. With none closed, a repeated paste goes on to look for a live pin.
    const std::size_t closed = locked(ctx.reg.closed, [](auto& s) { return s.size(); });
    if (closed > 0) return restore_last_closed_pin(ctx);
    if (!sig) {
      spdlog::debug("[Paste] 剪贴板无可贴内容且无可恢复贴图");
      return kOk;
    }
  }
  if (auto label = live_pin_with(ctx, *sig)) {
    // A pin its page has not placed yet shows itself in a moment, where it belongs.
    if (is_placed(ctx.reg, *label)) {
      (void)ctx.host.show(*label);
      (void)ctx.host.focus(*label);
    }
    spdlog::debug("[Paste] 同内容贴图已存在 → 聚焦 {}，不新建", *label);
    return kOk;
  }
  return create_paste_pin(ctx, std::move(content), *sig);
}

Status restore_last_closed_pin(const PinContext& ctx) {
  auto record = locked(ctx.reg.closed, [](auto& s) -> std::optional<ClosedPin> {
    if (s.empty()) return std::nullopt;
    ClosedPin last = std::move(s.back());
    s.pop_back();
    return last;
  });
  // The caller's count was read under an earlier lock, so the stack may be empty by now; that is a
  // success.
  if (!record) return kOk;
  const std::string label = new_pin_label(ctx.reg);
  // The signature must be computed before the next step moves the picture bytes out of the record.
  const auto sig = closed_pin_signature(*record);
  if (record->bytes) locked(ctx.reg.buffers, [&](auto& m) { m[label] = std::move(*record->bytes); });
  PastePayload payload = record->payload;
  // The saved view goes into the payload, so the reopened page receives it with the content.
  payload.restore = record->view;
  locked(ctx.reg.payloads, [&](auto& m) { m[label] = std::move(payload); });
  if (sig) locked(ctx.reg.live_sigs, [&](auto& m) { m[label] = *sig; });
  if (auto err = create_pin_window(ctx.host, label, restore_query(label, record->base_w, record->base_h))) return err;
  register_pin_window(ctx.reg, label);
  spdlog::debug("[Paste] 恢复关闭贴图 → {}", label);
  return kOk;
}

}  // namespace pins
