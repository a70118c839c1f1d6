#include <cctype>

#include "shell/windows.h"

namespace shell {
namespace {

bool is_pin_label(std::string_view label) {
  constexpr std::string_view prefix = "pin-";
  if (label.size() <= prefix.size() || label.substr(0, prefix.size()) != prefix) return false;
  for (char c : label.substr(prefix.size())) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

WindowOptions sized(int w, int h, const char* title = "Vantrix") {
  WindowOptions o;
  o.title = title;
  o.width = w;
  o.height = h;
  return o;
}

}  // namespace

// Defaults only: the window's owner passes its own options where it needs others.
std::optional<WindowKind> window_kind(std::string_view label) {
  if (label == "main") return WindowKind{"index.html", sized(460, 340, "Vantrix 控制台")};
  if (label == "annotator") {
    // Kept warm and hidden between captures; the capture engine places it over the desktop.
    // A window manager would refuse to park it off screen and would list it.
    WindowOptions o = sized(800, 600);
    o.visible = false;
    o.decorated = false;
    o.always_on_top = true;
    o.skip_taskbar = true;
    o.unmanaged = true;
    return WindowKind{"annotator.html", o};
  }
  if (label == "editor") {
    WindowOptions o = sized(1200, 800, "图片编辑器 - Vantrix");
    o.visible = false;  // shown once its page is ready, or by the editor's fallback
    o.file_drops = true;
    return WindowKind{"editor.html", o};
  }
  if (is_pin_label(label)) {
    WindowOptions o = sized(240, 160);
    o.title = "Pin";
    o.visible = false;  // placed at its picture's rectangle, then shown
    o.decorated = false;
    o.resizable = false;  // the page sizes it
    o.always_on_top = true;
    o.skip_taskbar = true;
    o.transparent = true;
    o.focus_on_show = false;  // showing all pins again leaves the focus where it is
    o.shown_once_drawn = true;
    return WindowKind{"pin.html", o};
  }
  if (label == "settings") {
    WindowOptions o = sized(840, 620, "Vantrix 设置");
    o.visible = false;  // shown only on request, with its title in the UI language
    o.min_width = 740;
    o.min_height = 520;
    o.centered = true;
    // Created ahead of use and then kept, mostly hidden: it waits in the overlay's web process
    // (made first, at start) rather than in one of its own. Hidden, it takes none of the
    // overlay's page time; shown, the user is in it rather than capturing.
    o.shares_process_of = "annotator";
    return WindowKind{"settings.html", o};
  }
  if (label == "custom-shot") {
    // The page draws its own title bar; it shows the window once it has drawn.
    WindowOptions o = sized(468, 344);
    o.visible = false;
    o.decorated = false;
    o.resizable = false;
    o.always_on_top = true;
    o.skip_taskbar = true;
    o.centered = true;
    return WindowKind{"custom-shot.html", o};
  }
  if (label == "guide") {
    // The tour draws its own frame, close button and drag regions at a fixed size.
    WindowOptions o = sized(840, 630);
    o.decorated = false;
    o.resizable = false;
    o.always_on_top = true;
    o.centered = true;
    // Its card covers the window: from the map the screen shows what lies beneath, then the
    // tour, not the bare window and a blank page first (about half a second at start).
    o.shown_once_drawn = true;
    o.page_paints_all = true;
    // No partner: it loads at the first start, seconds after the overlay is ready, and a
    // capture taken while it loads in the overlay's process waits behind it (about a second).
    return WindowKind{"guide.html", o};
  }
  if (label == "notify-guide") {
    // A card of its own at the bottom right: placed first, then shown, never taking the keys.
    WindowOptions o = sized(396, 168);
    o.visible = false;
    o.decorated = false;
    o.resizable = false;
    o.always_on_top = true;
    o.skip_taskbar = true;
    o.transparent = true;
    o.focus_on_show = false;
    return WindowKind{"notify-guide.html", o};
  }
  if (label == "disclaimer") {
    WindowOptions o = sized(560, 420, "使用须知");
    o.centered = true;
    return WindowKind{"disclaimer.html", o};
  }
  return std::nullopt;
}

}  // namespace shell
