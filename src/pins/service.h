#pragma once
// The program's pins: the one registry with the shell's window host, for the command table,
// the hot keys and the tray. Until the shell installs its host, every operation that needs
// windows answers that pins are not available.
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "pins/pin_host.h"
#include "pins/pin_windows.h"

namespace pins {

void install_host(std::shared_ptr<PinHost> host);

// What the shell's window observer calls for every destroyed window.
void on_window_gone(const std::string& label);

// Command entry points (the arguments as the command table reads them).
Status pin_image_command(const std::string& png_base64, int32_t x, int32_t y, uint32_t w, uint32_t h);
Result<nlohmann::ordered_json> get_paste_content(const std::string& label);
Status place_pin_command(const std::string& label, int32_t cx, int32_t cy, double w_css, double h_css);
Status place_pin_at_command(const std::string& label, int32_t x, int32_t y, double w_css, double h_css);
Status close_pin_command(const std::string& label, const CloseRequest& req);
Status destroy_pin_command(const std::string& label);
bool get_color_card_expanded();
void set_color_card_expanded(bool expanded);

// Also run by the hot keys and the tray.
Status paste();
Status restore_last_pin();
Status toggle_hide_all_pins();
Status toggle_pin_passthrough();

}  // namespace pins
