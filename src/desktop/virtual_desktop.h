#pragma once
// The virtual desktop presentation mode opens. Which one it opened, and where the user came
// from, is kept in "desktop-vdesk.json" beside the baseline, so that switching off closes
// that desktop (never whichever is current) also after a restart.
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "platform/desktop_settings.h"

namespace desktop {

struct OpenedDesktop {
  uint32_t index = 0;     // the desktop presentation mode added
  uint32_t previous = 0;  // the desktop that was current before
  bool operator==(const OpenedDesktop&) const = default;
};

inline constexpr const char* kOpenedDesktopFile = "desktop-vdesk.json";

// The record as open_desktop writes it: an object with "index" and "previous", each a whole
// number that fits 32 bits, the added desktop after the one the user came from (so never
// the first); other keys are ignored. Anything else, a repeated key included, gives
// nothing: a record that cannot be the program's own must not make it close, or claim,
// one of the user's desktops.
std::optional<OpenedDesktop> decode_opened_desktop(const std::string& text);

std::optional<OpenedDesktop> read_opened_desktop();

// Whether the desktop recorded as opened still exists.
bool opened_desktop_open(platform::DesktopSettings& desktop);

// Adds a desktop after the last one, switches to it and records it.
Status open_desktop(platform::DesktopSettings& desktop);

// Switches back to the desktop the user came from and removes the opened one while it is
// still the last (removing desktops always takes the last ones, so a desktop added after it
// keeps it, and the user's own desktops are never taken). The record goes in either case.
Status close_desktop(platform::DesktopSettings& desktop);

}  // namespace desktop
