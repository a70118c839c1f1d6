#include "appearance/desktop_theme.h"

#include <optional>

#include "events/events.h"
#include "platform/system_theme.h"

namespace appearance {

std::string desktop_theme_mode() { return platform::read_system_light_theme().apps_light == 1 ? "light" : "dark"; }

Status follow_desktop_theme() {
  // The mode is read at the first change, not here: the read asks the desktop portal, and
  // this runs on the start-up path. Pages read the mode themselves when they start.
  return platform::watch_system_theme([last = std::optional<std::string>()]() mutable {
    std::string mode = desktop_theme_mode();
    if (mode == last) return;
    last = mode;
    events::emit_all(std::string(kSystemThemeChanged), mode);
  });
}

}  // namespace appearance
