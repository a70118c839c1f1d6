/*
 * Joins the process-wide registry to the currently installed window host and runs each pin
 * operation on the pair. with_pins fetches the host, answers "not available" when there is none,
 * and otherwise passes on the operation's own status. Calls that need records alone, such as
 * get_paste_content and on_window_gone, go straight to the registry and work without a host.
 */
#include "pins/service.h"

#include <mutex>

#include "common/not_available.h"
#include "clipboard/reader.h"
#include "pins/paste.h"

namespace pins {
namespace {

std::mutex& host_mu() {
  static std::mutex m;
  return m;
}

// Hands out a reference to the shared slot, so a caller must hold host_mu for as long as it uses
// it.
std::shared_ptr<PinHost>& installed() {
  static std::shared_ptr<PinHost> h;
  return h;
}

// The returned copy is made before the lock is released and shares ownership of the host.
std::shared_ptr<PinHost> host() {
  std::lock_guard lock(host_mu());
  return installed();
}

// Runs `op` with the registry and the installed host.
template <class F>
Status with_pins(F&& op) {
  // This copy keeps the host alive until `op` returns, even if install_host replaces it meanwhile.
  // The lock is no longer held, so a slow operation does not block an install.
  auto h = host();
  if (!h) return not_available::text(not_available::Feature::Pins);
  return op(PinContext{registry(), *h});
}

}  // namespace

// Installing a null pointer takes the host out again; later operations then answer as they did
// before the first install.
void install_host(std::shared_ptr<PinHost> h) {
  std::lock_guard lock(host_mu());
  installed() = std::move(h);
}

void on_window_gone(const std::string& label) { forget_destroyed_window(registry(), label); }

Status pin_image_command(const std::string& png_base64, int32_t x, int32_t y, uint32_t w, uint32_t h) {
  return with_pins([&](const PinContext& ctx) { return pin_image(ctx, png_base64, x, y, w, h); });
}

Result<nlohmann::ordered_json> get_paste_content(const std::string& label) {
  auto p = paste_content(registry(), label);
  if (!p) return Error{p.error()};
  return payload_json(*p);
}

Status place_pin_command(const std::string& label, int32_t cx, int32_t cy, double w_css, double h_css) {
  return with_pins([&](const PinContext& ctx) { return place_pin(ctx, label, cx, cy, w_css, h_css); });
}

Status place_pin_at_command(const std::string& label, int32_t x, int32_t y, double w_css, double h_css) {
  return with_pins([&](const PinContext& ctx) { return place_pin_at(ctx, label, x, y, w_css, h_css); });
}

Status close_pin_command(const std::string& label, const CloseRequest& req) {
  return with_pins([&](const PinContext& ctx) {
    // close_pin reports nothing back, so the one error this command can answer is a missing host.
    close_pin(ctx, label, req);
    return kOk;
  });
}

Status destroy_pin_command(const std::string& label) {
  return with_pins([&](const PinContext& ctx) {
    destroy_pin(ctx, label);
    return kOk;
  });
}

bool get_color_card_expanded() { return registry().color_card_expanded.load(); }
void set_color_card_expanded(bool expanded) { registry().color_card_expanded.exchange(expanded); }

Status paste() {
  return with_pins([](const PinContext& ctx) {
    // The reader is passed as a function because paste_action supplies the convert flag.
    return paste_action(ctx, [](bool convert) { return clipboard::read_paste_content(convert); });
  });
}

Status restore_last_pin() {
  return with_pins([](const PinContext& ctx) { return restore_last_closed_pin(ctx); });
}

Status toggle_hide_all_pins() {
  return with_pins([](const PinContext& ctx) {
    toggle_hide_all(ctx);
    return kOk;
  });
}

Status toggle_pin_passthrough() {
  return with_pins([](const PinContext& ctx) {
    toggle_passthrough(ctx);
    return kOk;
  });
}

}  // namespace pins
