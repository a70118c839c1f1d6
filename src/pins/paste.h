#pragma once
// Paste: the clipboard's content as a pin at the mouse pointer. The same content pasted
// again reopens the newest closed pin, or brings the pin that shows it to the front; with
// nothing usable on the clipboard, paste reopens the newest closed pin.
#include <functional>

#include "clipboard/paste_content.h"
#include "common/result.h"
#include "pins/pin_windows.h"

namespace pins {

// Reads the clipboard; the argument is the "convert a copied picture file" setting.
using ClipboardRead = std::function<clipboard::PasteContent(bool convert_file_path_to_image)>;

// The only errors are the window-creation texts.
Status paste_action(const PinContext& ctx, const ClipboardRead& read);

// Reopens the newest closed pin under a new label; success also when none is left.
Status restore_last_closed_pin(const PinContext& ctx);

// The page address queries of a new and of a reopened paste pin.
std::string paste_query(const std::string& label, geometry::Point cursor);
std::string restore_query(const std::string& label, double base_w, double base_h);

}  // namespace pins
