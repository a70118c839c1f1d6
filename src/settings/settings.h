#pragma once
// The one record of every user preference and much remembered state, and its nested records.
// Nothing keeps a copy between operations: readers load afresh, writers go through
// `update_settings` (settings_file.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace settings {

// Desktop changes that presentation mode applies while it is on.
struct DesktopPreset {
  bool icons_hidden = true;
  std::string theme = "light";
  bool wallpaper = true;
  bool taskbar_autohide = false;
  bool hide_taskbar_badges = false;
  bool new_virtual_desktop = true;
  bool operator==(const DesktopPreset&) const = default;
};

// The settings window's remembered place as the file stores it: unsigned sizes under the
// keys "w" and "h", read with the file's own record rules. The rectangle value type of
// the program is geometry::Rect (common/geometry.h); this record is only the stored form.
struct WindowGeometry {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t w = 0;
  uint32_t h = 0;
  bool operator==(const WindowGeometry&) const = default;
};

struct CustomShotSizePreset {
  uint32_t w = 0;
  uint32_t h = 0;
  bool operator==(const CustomShotSizePreset&) const = default;
};

// Options of the custom-shot window.
struct CustomShotPrefs {
  bool pos_on = false;
  int32_t x = 0;
  int32_t y = 0;
  bool size_on = true;
  uint32_t w = 1920;
  uint32_t h = 1080;
  bool ratio_on = false;
  std::string ratio = "16:9";
  bool delay_on = false;
  double delay_sec = 0.0;
  std::vector<CustomShotSizePreset> custom_presets;
  bool operator==(const CustomShotPrefs&) const = default;
};

struct Settings {
#define SETTING(type, key, def) type key = def;
#include "settings/fields.def"
#undef SETTING
  bool operator==(const Settings&) const = default;
};

inline constexpr int kFieldCount = 97;

// The record of defaults; what loading answers when the file cannot be used.
Settings default_settings();

// The values of keys absent from a file: the defaults, except that `autostart` and
// `update_silent_install` read false.
Settings missing_key_settings();

// The former and the current default file-name template.
inline constexpr const char* kFormerDefaultTemplate = "Corvexa_$yyyy-MM-dd_HH-mm-ss$.png";
inline constexpr const char* kDefaultTemplate = "Vantrix_$yyyy-MM-dd_HH-mm-ss$.png";

}  // namespace settings
