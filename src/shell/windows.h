#pragma once
// The program's windows. Every window is created in code, holds one web view showing one
// embedded page, and is known by its label: "main" (console), "annotator", "editor",
// "pin-<n>", "settings", "custom-shot", "guide", "notify-guide", "disclaimer".
// Every function here must run on the main thread; from elsewhere use call_on_main
// (tasks.h). Called on another thread they refuse with an error text.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/geometry.h"
#include "common/result.h"

namespace shell {

struct WindowOptions {
  std::string title = "Vantrix";
  int width = 800;
  int height = 600;
  bool visible = true;        // shown when created
  bool decorated = true;      // title bar and frame
  bool resizable = true;
  bool always_on_top = false;
  bool skip_taskbar = false;  // also kept out of pagers
  bool transparent = false;   // the page's transparent parts show what lies below
  bool focus_on_show = true;
  // Placed, stacked and given the keyboard by the program alone: no window manager frames,
  // lists or moves it (an override-redirect popup on X11).
  bool unmanaged = false;
  // Each map shows nothing of the window until its page has drawn since (paint_gate.h): a
  // window that comes up often and small, such as a pin, is never seen as an empty box.
  bool shown_once_drawn = false;
  // With shown_once_drawn, for a page that paints every pixel of the window: the view draws
  // no background of its own, so the frame that lets the window be seen is the page's own,
  // never the view's blank white document before the page's styles and content.
  bool page_paints_all = false;
  // The label of a window whose web process this page joins when that window exists: a web
  // process of its own costs a page some 60-70 MB before it does anything.
  std::string shares_process_of;
  // The smallest content size the user may give it, in logical pixels (0: no limit).
  int min_width = 0;
  int min_height = 0;
  bool centered = false;      // placed in the middle of the screen when first shown
  std::string page_query;     // appended to the page's address after "?"
  // Files dropped on the window go to its page as paths (events "drag-enter", "drag-over",
  // "drag-drop" with {paths}, "drag-leave") instead of to the web view.
  bool file_drops = false;
};

// The page and default options of a label's window kind; nothing for a label the program
// does not use.
struct WindowKind {
  std::string page;  // below the page root, e.g. "pin.html"
  WindowOptions options;
};
std::optional<WindowKind> window_kind(std::string_view label);

// Creates the window with its kind's page. A window that already exists is left as it is
// and answers success.
Status open_window(const std::string& label);
Status open_window(const std::string& label, const WindowOptions& options);

bool window_exists(const std::string& label);
std::vector<std::string> window_labels();

Status close_window(const std::string& label);  // destroys it
Status show_window(const std::string& label);   // maps and raises it, focusing when asked
Status hide_window(const std::string& label);
Status focus_window(const std::string& label);
Status unminimize_window(const std::string& label);
Status set_window_title(const std::string& label, const std::string& title);
Status set_window_position(const std::string& label, int x, int y);
Status set_window_size(const std::string& label, int width, int height);
// Lets the mouse through the window (true) or gives it back (false).
Status set_window_click_through(const std::string& label, bool through);
// Lets the mouse through the window everywhere except over `area` (absolute screen, physical
// pixels); without an area the whole window takes the mouse again.
Status set_window_input_area(const std::string& label, std::optional<geometry::Rect> area);
// Where the screen cannot show see-through windows (no compositor), draws only `areas` of the
// window (absolute screen, physical pixels); without areas, all of it. Elsewhere nothing to do.
Status set_window_visible_areas(const std::string& label, std::optional<std::vector<geometry::Rect>> areas);
// Starts a window-manager move with the last mouse press inside the window.
Status start_window_drag(const std::string& label);
Result<bool> window_visible(const std::string& label);
// Puts the window's middle on the middle of the primary monitor.
Status center_window(const std::string& label);
// The user's close (the frame's close button, the window manager's close) no longer destroys
// the window: `on_close` runs instead and decides what happens.
Status set_window_close_handler(const std::string& label, std::function<void()> on_close);
// Asks the window manager for the dark or the light variant of the window's frame.
Status set_window_dark_frame(const std::string& label, bool dark);
Status reload_window_page(const std::string& label);

// Geometry below is in physical pixels: GTK's logical pixels times the scale factor.

Result<int> window_scale_factor(const std::string& label);
// The frame's top-left corner and size (the content's where the window has no frame).
Result<geometry::Point> window_outer_position(const std::string& label);
Result<geometry::Size> window_outer_size(const std::string& label);
// The content area's top-left corner and size.
Result<geometry::Point> window_inner_position(const std::string& label);
Result<geometry::Size> window_inner_size(const std::string& label);
Status set_window_physical_position(const std::string& label, int x, int y);
// The content area's size.
Status set_window_physical_size(const std::string& label, int width, int height);

// The monitors of the display and the mouse pointer, in physical pixels.
std::vector<geometry::Rect> monitor_rects();
std::optional<geometry::Rect> primary_monitor_rect();
std::optional<geometry::Point> pointer_position();
// The work area (less panels) of the monitor under the pointer.
std::optional<geometry::Rect> pointer_work_area();

// Called on the main thread after a window has gone, with its label.
void on_window_destroyed(std::function<void(const std::string& label)> observer);

// Destroys every window (at exit).
void close_all_windows();

}  // namespace shell
