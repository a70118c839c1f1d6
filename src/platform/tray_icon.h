#pragma once
// The program's icon in the panel's notification area: picture, tooltip, a menu of
// entries named by ids, and pointer events. The panel shows the menu on a right click
// itself; left and middle clicks reach the program.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace platform {

// Straight-alpha RGBA, rows top to bottom, no padding.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

Result<RgbaImage> decode_png(std::string_view png);

struct TrayMenuEntry {
  enum class Kind { Item, CheckItem, Separator };
  Kind kind = Kind::Item;
  std::string id;    // empty for a separator
  std::string text;  // a TAB splits the label from the key text shown right-aligned
  bool checked = false;
};

enum class TrayButton { Left, Middle, Right };

struct TrayPointerEvent {
  enum class Kind { Click, DoubleClick };
  Kind kind = Kind::Click;
  TrayButton button = TrayButton::Left;
};

// How the icon reaches the panel.
enum class TrayHost {
  StatusNotifier,  // StatusNotifierItem over D-Bus, the menu through dbusmenu
  XEmbed,          // the legacy system tray, while no StatusNotifierWatcher runs
};

struct TrayIconOptions {
  std::string title;    // the program's name
  std::string tooltip;  // lines separated by "\n"
  RgbaImage icon;
  std::vector<TrayMenuEntry> menu;
  bool right_to_left = false;  // menu text direction
  // Both run on the main thread.
  std::function<void(const std::string& id)> on_menu;
  std::function<void(const TrayPointerEvent&)> on_pointer;
};

// Every method runs on the main thread only.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual Status set_entry_text(std::string_view id, const std::string& text) = 0;
  virtual Status set_entry_checked(std::string_view id, bool checked) = 0;
  virtual Status set_tooltip(const std::string& tooltip) = 0;
  virtual Status set_icon(const RgbaImage& icon) = 0;
  virtual TrayHost host() const = 0;
};

// Main thread, with the toolkit initialised. Falls back from the StatusNotifier host to
// the legacy tray while no watcher is on the session bus, and back when one appears.
Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options);

}  // namespace platform
