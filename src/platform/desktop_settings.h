#pragma once
// The desktop's own settings that presentation mode changes: icons on the desktop, the light
// or dark look, the wallpaper, the panel's auto-hide and the virtual desktops. Each desktop
// keeps them its own way (GSettings, xfconf, the window manager); a part it has no setting
// for reads false in `capabilities`, and callers leave that part alone instead of failing.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"

namespace platform {

struct DesktopCapabilities {
  bool icons = false;
  bool theme = false;
  bool wallpaper = false;
  bool panel_autohide = false;
  bool virtual_desktops = false;
  bool operator==(const DesktopCapabilities&) const = default;
};

// The parts whose values are kept before a change and written back afterwards.
enum class DesktopPart { theme, wallpaper, icons, panel_autohide };

// The desktop's own values of one part exactly as it stores them (setting name → value in
// the store's text form), so that putting them back restores them unchanged, whatever they
// were. An empty value text stands for a setting that was not set at all.
using SavedValues = std::map<std::string, std::string>;

struct VirtualDesktops {
  uint32_t count = 0;
  uint32_t current = 0;
};

// Every operation may block for a short while (a helper program, the settings store, the X
// server) and is bounded by its own time limit; none needs the main thread.
class DesktopSettings {
 public:
  virtual ~DesktopSettings() = default;

  virtual DesktopCapabilities capabilities() = 0;

  // An error when a value could not be read: a saved value standing in for it would put the
  // wrong one back (an empty one removes the user's setting).
  virtual Result<SavedValues> save(DesktopPart part) = 0;
  virtual Status put_back(DesktopPart part, const SavedValues& values) = 0;

  // Nothing when the desktop has no icon setting.
  virtual std::optional<bool> icons_visible() = 0;
  virtual Status set_icons_visible(bool visible) = 0;

  // Whether the desktop asks for dark colours; nothing when it has no such setting.
  virtual std::optional<bool> dark() = 0;
  virtual Status set_dark(bool dark) = 0;
  // The desktop's own stock wallpaper for the light or the dark look.
  virtual Status set_stock_wallpaper(bool dark) = 0;

  virtual Status set_panel_autohide(bool autohide) = 0;

  virtual Result<VirtualDesktops> virtual_desktops() = 0;
  virtual Status set_desktop_count(uint32_t count) = 0;
  virtual Status switch_to_desktop(uint32_t index) = 0;
};

// The answer of a change this desktop has no setting for; `part` names it.
inline std::string unsupported_text(const std::string& part) { return "当前桌面不支持此项: " + part; }

// The running desktop's settings, chosen from what the session offers.
std::unique_ptr<DesktopSettings> make_desktop_settings();

}  // namespace platform
