#pragma once
// Presentation mode: a preset applied over the baseline, switched on and off from the
// settings page, the hot key and the tray. The mode's state lives in the settings record
// (`demo_on`, `demo_vdesk_active`, `desktop_preset`); every change is announced with
// "demo-changed".
//
// The operations are serialised among themselves (two switches never interleave their
// desktop changes) and run on the blocking pool, bounded by a time limit: a caller is never
// held longer than that, whatever the desktop does.
#include <chrono>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/desktop_settings.h"
#include "settings/settings.h"

namespace desktop {

inline constexpr std::chrono::seconds kOperationLimit{20};
inline constexpr const char* kTimeoutText = "桌面设置超时（20 秒）";

// Applies every element the desktop supports, in the order icons, theme (with its stock
// wallpaper when asked), panel auto-hide. An element the desktop lacks is left out.
Status apply_preset(platform::DesktopSettings& desktop, const settings::DesktopPreset& preset);

// "DesktopPreset { icons_hidden: true, theme: \"light\", ... }" for the log.
std::string preset_debug_text(const settings::DesktopPreset& preset);

// {"on": ..., "preset": {...}} from the settings.
nlohmann::ordered_json demo_state();

// {"icons_hidden", "theme", "has_baseline", "supports": {...}}; never fails.
nlohmann::ordered_json get_state();

Status toggle_demo(bool on);
Status set_preset(const settings::DesktopPreset& preset);
Status restore();
Status set_icons_hidden(bool hidden);
Status apply_theme(const std::string& mode, bool wallpaper);
Status set_taskbar_autohide(bool autohide);
Status set_hide_badges(bool hide);

// Native listeners of "demo-changed" (the tray); called after the pages are told.
void add_demo_listener(std::function<void()> listener);

}  // namespace desktop
