#pragma once
// The pieces the Linux desktop settings are made of: one store of the desktop's preferences
// (GSettings or xfconf) and the window manager's virtual desktops (EWMH).
#include <memory>
#include <string>

#include "platform/desktop_settings.h"

namespace platform::linux_desktop {

// What a store answers for the parts it keeps; the virtual-desktop members of
// DesktopSettings are served by the window manager instead.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual DesktopCapabilities capabilities() = 0;  // virtual_desktops is left false
  virtual Result<SavedValues> save(DesktopPart part) = 0;
  virtual Status put_back(DesktopPart part, const SavedValues& values) = 0;
  virtual std::optional<bool> icons_visible() = 0;
  virtual Status set_icons_visible(bool visible) = 0;
  virtual std::optional<bool> dark() = 0;
  virtual Status set_dark(bool dark) = 0;
  virtual Status set_stock_wallpaper(bool dark) = 0;
  virtual Status set_panel_autohide(bool autohide) = 0;
};

// The GSettings keys of the desktop named in XDG_CURRENT_DESKTOP (GNOME, Budgie, Cinnamon,
// MATE), or GNOME's when the name is unknown. Never null; parts whose schema is not
// installed read unsupported.
std::unique_ptr<PreferenceStore> make_gsettings_store(const std::string& current_desktop);

// Xfce's settings through its own command-line client; null when the client is missing.
std::unique_ptr<PreferenceStore> make_xfconf_store();

// The window manager's virtual desktops over a connection of their own.
bool ewmh_supported();
Result<VirtualDesktops> ewmh_read();
Status ewmh_set_count(uint32_t count);
Status ewmh_switch_to(uint32_t index);

}  // namespace platform::linux_desktop
