#pragma once
// Pin windows and the operations on them: a pin from a selection, the pin page's requests
// (content, placement, close, destroy), and the two toggles over all pins.
#include <cstdint>
#include <string>

#include "common/result.h"
#include "pins/pin_host.h"
#include "pins/records.h"
#include "pins/registry.h"

namespace pins {

struct PinContext {
  PinRegistry& reg;
  PinHost& host;
};

// The hidden window of a new pin; "创建 Pin 窗口失败: {}" with the shell's text on failure.
Status create_pin_window(PinHost& host, const std::string& label, const std::string& query);

// A pin of a selection: its PNG (base64) shown with its content exactly at the physical
// rectangle.
Status pin_image(const PinContext& ctx, const std::string& png_base64, int32_t x, int32_t y, uint32_t w, uint32_t h);

// The pasted content of a pin, or "贴图内容 {} 不存在".
Result<PastePayload> paste_content(PinRegistry& reg, const std::string& label);

// First placement of a paste pin, centred on the pointer position taken at paste time.
Status place_pin(const PinContext& ctx, const std::string& label, int32_t cx, int32_t cy, double w_css, double h_css);
// Placement at an outer top-left corner (a reopened pin).
Status place_pin_at(const PinContext& ctx, const std::string& label, int32_t x, int32_t y, double w_css, double h_css);

// What the pin page reports when it closes a pin.
struct CloseRequest {
  double base_w = 0;
  double base_h = 0;
  PinRestore view;
};

// Keeps a record for reopening (paste pins only, at most `max_restorable_closed_pins`) and
// destroys the window. Never fails.
void close_pin(const PinContext& ctx, const std::string& label, const CloseRequest& req);
void destroy_pin(const PinContext& ctx, const std::string& label);

// Hides every pin, or shows them all again.
void toggle_hide_all(const PinContext& ctx);
// The visible pin under the pointer lets the mouse through, or takes it again; away from
// every pin, all pins take the mouse again.
void toggle_passthrough(const PinContext& ctx);

}  // namespace pins
