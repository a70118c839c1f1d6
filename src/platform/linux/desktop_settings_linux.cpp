// The running desktop's settings: Xfce's through xfconf, every other desktop's through
// GSettings, and the virtual desktops through the window manager.
#include <cstdlib>

#include "platform/linux/desktop_backends.h"

namespace platform {
namespace linux_desktop {

namespace {

// A case-sensitive search of the whole list, so "XFCE" is found in any entry.
bool is_xfce(const std::string& desktops) { return desktops.find("XFCE") != std::string::npos; }

// Joins two independent sources behind one interface: preferences go to the store chosen at start,
// and virtual desktops go to the window manager. It adds no state of its own. The store must not
// be null, because the members use it unchecked.
class LinuxDesktop final : public DesktopSettings {
 public:
  explicit LinuxDesktop(std::unique_ptr<PreferenceStore> store) : store_(std::move(store)) {}

  DesktopCapabilities capabilities() override {
    DesktopCapabilities c = store_->capabilities();
    // Stores leave this field false, so it is filled in last, by asking the window manager on each
    // call.
    c.virtual_desktops = ewmh_supported();
    return c;
  }
  Result<SavedValues> save(DesktopPart part) override { return store_->save(part); }
  Status put_back(DesktopPart part, const SavedValues& values) override { return store_->put_back(part, values); }
  std::optional<bool> icons_visible() override { return store_->icons_visible(); }
  Status set_icons_visible(bool visible) override { return store_->set_icons_visible(visible); }
  std::optional<bool> dark() override { return store_->dark(); }
  Status set_dark(bool dark) override { return store_->set_dark(dark); }
  Status set_stock_wallpaper(bool dark) override { return store_->set_stock_wallpaper(dark); }
  Status set_panel_autohide(bool autohide) override { return store_->set_panel_autohide(autohide); }
  Result<VirtualDesktops> virtual_desktops() override { return ewmh_read(); }
  Status set_desktop_count(uint32_t count) override { return ewmh_set_count(count); }
  Status switch_to_desktop(uint32_t index) override { return ewmh_switch_to(index); }

 private:
  std::unique_ptr<PreferenceStore> store_;
};

}  // namespace
}  // namespace linux_desktop

std::unique_ptr<DesktopSettings> make_desktop_settings() {
  const char* env = std::getenv("XDG_CURRENT_DESKTOP");
  const std::string desktops = env ? env : "";
  std::unique_ptr<linux_desktop::PreferenceStore> store;
  // Without xfconf-query the Xfce store is null and the next line falls back to GSettings. That
  // factory never returns null, which LinuxDesktop relies on. An unset variable becomes an empty
  // list and ends up with GNOME's keys.
  if (linux_desktop::is_xfce(desktops)) store = linux_desktop::make_xfconf_store();
  if (!store) store = linux_desktop::make_gsettings_store(desktops);
  return std::make_unique<linux_desktop::LinuxDesktop>(std::move(store));
}

}  // namespace platform
