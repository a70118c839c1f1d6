// The window registry: label → GTK window with its web view.
#include <algorithm>
#include <map>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "platform/monitor_areas.h"
#include "platform/screen_capture.h"
#include "platform/window_shape.h"
#include "tasks/tasks.h"
#include "shell/web.h"
#include "shell/window_handles.h"
#include "shell/window_input.h"
#include "shell/windows.h"
#include "shell/file_drops.h"
#include "shell/paint_gate.h"

namespace shell {
namespace {

struct Entry {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool focus_on_show = true;
  // Sized only by the program: GTK would hold a non-resizable window at its content's natural
  // size, so the size is pinned with equal minimum and maximum hints instead.
  bool fixed_size = false;
  std::function<void()> on_close;
  // The part of the screen that takes the window's clicks, as last set; none: all of it.
  std::optional<geometry::Rect> input_area;
};

// X takes sides up to 32767 pixels, but a web view in a window near that size loses its web
// process, and for good once it happens twice; a page may ask for any size, no page needs more.
constexpr int kMaxSide = 16384;

// Physical pixels per GTK unit of the window.
int scale_of(const Entry& e) { return std::max(gtk_widget_get_scale_factor(GTK_WIDGET(e.window)), 1); }

void resize(Entry& e, int width, int height) {
  width = std::min(width, kMaxSide);
  height = std::min(height, kMaxSide);
  if (e.fixed_size) {
    GdkGeometry g{};
    g.min_width = g.max_width = width;
    g.min_height = g.max_height = height;
    // Such a window is put exactly where the program says (a pin over its region), and a
    // place marked as the user's is kept: window managers move a window placed only by its
    // program wholly onto one monitor, off a region across two.
    gtk_window_set_geometry_hints(e.window, nullptr, &g,
                                  GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE | GDK_HINT_USER_POS));
  }
  gtk_window_resize(e.window, width, height);
  // GTK lays out a hidden window only once it is shown, so its page would go on drawing at
  // the old size, and the first frame after the map would be that one, with black or the bare
  // background where it does not reach, until the page got round to the new size. Laid out
  // now, the page draws at the size it is shown at.
  GtkWidget* w = GTK_WIDGET(e.window);
  if (!gtk_widget_get_visible(w) && gtk_widget_get_realized(w)) {
    GtkRequisition minimum{}, natural{};
    gtk_widget_get_preferred_size(w, &minimum, &natural);  // GTK measures before it allocates
    GtkAllocation a{0, 0, std::max(width, minimum.width), std::max(height, minimum.height)};
    gtk_widget_size_allocate(w, &a);
  }
}

std::map<std::string, Entry>& registry() {
  static std::map<std::string, Entry> r;
  return r;
}

std::vector<std::function<void(const std::string&)>>& observers() {
  static std::vector<std::function<void(const std::string&)>> o;
  return o;
}

constexpr const char* kOffMainThread = "窗口操作必须在主线程执行";

std::string missing(const std::string& label) { return fmt::format("窗口 {} 不存在", label); }

// Runs `op` on the window of `label`, refusing off the main thread or for a missing label.
Status with_window(const std::string& label, const std::function<void(Entry&)>& op) {
  if (!tasks::on_main_thread()) return std::string(kOffMainThread);
  auto it = registry().find(label);
  if (it == registry().end()) return missing(label);
  op(it->second);
  return kOk;
}

void on_destroy(GtkWidget*, gpointer data) {
  std::string label = static_cast<const char*>(data);
  registry().erase(label);
  spdlog::debug("[窗口] {} 已销毁", label);
  for (const auto& o : observers()) o(label);
}

void apply_input_area(const Entry& e);

// A window manager that frames windows makes a new frame each time a window is shown, and
// the new one takes clicks everywhere until the window's input shape is set again: a pin
// that lets clicks through would stop doing so after hide-all and back.
gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
  auto it = registry().find(static_cast<const char*>(data));
  if (it != registry().end() && it->second.input_area) apply_input_area(it->second);
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto it = registry().find(static_cast<const char*>(data));
  if (it == registry().end() || !it->second.on_close) return FALSE;
  // A copy: the handler may replace itself or close the window.
  auto on_close = it->second.on_close;
  on_close();
  return TRUE;
}

// Where the page has not painted, the view then draws nothing, not its white.
void clear_view_background(WebKitWebView* view) {
  GdkRGBA clear = {0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
}

void make_transparent(GtkWidget* window, WebKitWebView* view) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, rgba);
  gtk_widget_set_app_paintable(window, TRUE);
  clear_view_background(view);
}

}  // namespace

Status open_window(const std::string& label) {
  auto kind = window_kind(label);
  if (!kind) return fmt::format("未知窗口类型: {}", label);
  return open_window(label, kind->options);
}

Status open_window(const std::string& label, const WindowOptions& o) {
  if (!tasks::on_main_thread()) return std::string(kOffMainThread);
  auto kind = window_kind(label);
  if (!kind) return fmt::format("未知窗口类型: {}", label);
  if (registry().count(label)) return kOk;
  if (!web::context()) return std::string("网页环境尚未建立");

  GtkWidget* window = gtk_window_new(o.unmanaged ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  auto* win = GTK_WINDOW(window);
  gtk_window_set_title(win, o.title.c_str());
  gtk_window_set_role(win, label.c_str());
  gtk_window_set_default_size(win, o.width, o.height);
  gtk_window_set_decorated(win, o.decorated);
  gtk_window_set_resizable(win, true);
  gtk_window_set_keep_above(win, o.always_on_top);
  gtk_window_set_skip_taskbar_hint(win, o.skip_taskbar);
  gtk_window_set_skip_pager_hint(win, o.skip_taskbar);
  gtk_window_set_focus_on_map(win, o.focus_on_show);
  // A group of its own: a modal dialog of one window (the editor's Save As) would otherwise
  // take the keys and clicks of every other, a capture started over it too.
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, win);
  g_object_unref(group);

  WebKitWebView* view = web::create_view(label, web_view_of(o.shares_process_of));
  // Without a compositor an RGBA window's see-through parts, and the whole of it until the
  // page's first frame, show black: such a screen gets an opaque window, light until painted.
  const bool see_through = o.transparent && gdk_screen_is_composited(gtk_widget_get_screen(window));
  if (see_through) make_transparent(window, view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  track_pointer_presses(window);
  if (o.file_drops) accept_file_drops(label, GTK_WIDGET(view));
  g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), g_strdup(label.c_str()),
                        [](gpointer p, GClosure*) { g_free(p); }, GConnectFlags(0));
  g_signal_connect_data(window, "delete-event", G_CALLBACK(on_delete), g_strdup(label.c_str()),
                        [](gpointer p, GClosure*) { g_free(p); }, GConnectFlags(0));
  g_signal_connect_data(window, "map-event", G_CALLBACK(on_map), g_strdup(label.c_str()),
                        [](gpointer p, GClosure*) { g_free(p); }, GConnectFlags(0));
  Entry& entry = registry()[label] = Entry{win, view, o.focus_on_show, !o.resizable, {}, {}};
  if (o.resizable && (o.min_width > 0 || o.min_height > 0)) {
    GdkGeometry g{};
    g.min_width = std::max(o.min_width, 1);
    g.min_height = std::max(o.min_height, 1);
    gtk_window_set_geometry_hints(win, nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  if (o.centered) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  resize(entry, o.width, o.height);
  // Realized even while hidden, so that its window-system id exists from the start.
  gtk_widget_realize(window);
  // A see-through window shows nothing where its page has not drawn anyway.
  if (o.shown_once_drawn && !see_through) {
    if (o.page_paints_all) clear_view_background(view);
    paint_gate::install(win, GTK_WIDGET(view));
  }
  std::string uri = web::page_uri(kind->page);
  if (!o.page_query.empty()) uri += "?" + o.page_query;
  webkit_web_view_load_uri(view, uri.c_str());
  if (o.visible) gtk_window_present(win);
  spdlog::debug("[窗口] 已创建 {} ({})", label, kind->page);
  return kOk;
}

bool window_exists(const std::string& label) { return tasks::on_main_thread() && registry().count(label) > 0; }

std::vector<std::string> window_labels() {
  std::vector<std::string> out;
  if (!tasks::on_main_thread()) return out;
  for (const auto& [label, _] : registry()) out.push_back(label);
  return out;
}

Status close_window(const std::string& label) {
  return with_window(label, [](Entry& e) { gtk_widget_destroy(GTK_WIDGET(e.window)); });
}

Status show_window(const std::string& label) {
  return with_window(label, [](Entry& e) {
    gtk_widget_show(GTK_WIDGET(e.window));
    if (e.focus_on_show) gtk_window_present(e.window);
  });
}

Status hide_window(const std::string& label) {
  return with_window(label, [](Entry& e) { gtk_widget_hide(GTK_WIDGET(e.window)); });
}

Status focus_window(const std::string& label) {
  return with_window(label, [](Entry& e) { gtk_window_present(e.window); });
}

Status unminimize_window(const std::string& label) {
  return with_window(label, [](Entry& e) { gtk_window_deiconify(e.window); });
}

Status set_window_title(const std::string& label, const std::string& title) {
  return with_window(label, [&](Entry& e) { gtk_window_set_title(e.window, title.c_str()); });
}

Status set_window_position(const std::string& label, int x, int y) {
  return with_window(label, [&](Entry& e) { gtk_window_move(e.window, x, y); });
}

Status set_window_size(const std::string& label, int width, int height) {
  if (width <= 0 || height <= 0) return fmt::format("非法窗口尺寸 {}×{}", width, height);
  return with_window(label, [&](Entry& e) { resize(e, width, height); });
}

namespace {

// Screen rectangles (physical pixels) as a region of the window's own logical pixels.
cairo_region_t* local_region(GtkWindow* window, const std::vector<geometry::Rect>& areas) {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window));
  int ox = 0, oy = 0, scale = 1;
  if (gw) {
    gdk_window_get_origin(gw, &ox, &oy);
    scale = std::max(gdk_window_get_scale_factor(gw), 1);
  }
  cairo_region_t* region = cairo_region_create();
  for (const geometry::Rect& a : areas) {
    // A page names the areas: any value must give a region, never wrap.
    const geometry::Rect local = geometry::translate(geometry::unscale(a, scale), -ox, -oy);
    if (geometry::empty(local)) continue;
    const cairo_rectangle_int_t r{local.x, local.y, local.width, local.height};
    cairo_region_union_rectangle(region, &r);
  }
  return region;
}

// Screen rectangles (physical pixels) as rectangles of the window's own physical pixels.
std::vector<geometry::Rect> local_pixels(GtkWindow* window, const std::vector<geometry::Rect>& areas) {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(window));
  int ox = 0, oy = 0, scale = 1;
  if (gw) {
    gdk_window_get_origin(gw, &ox, &oy);
    scale = std::max(gdk_window_get_scale_factor(gw), 1);
  }
  std::vector<geometry::Rect> local;
  for (const geometry::Rect& a : areas) local.push_back(geometry::translate(a, -int64_t{ox} * scale, -int64_t{oy} * scale));
  return local;
}

void apply_input_area(const Entry& e) {
  cairo_region_t* region = e.input_area ? local_region(e.window, {*e.input_area}) : nullptr;
  gtk_widget_input_shape_combine_region(GTK_WIDGET(e.window), region);
  if (region) cairo_region_destroy(region);
}

}  // namespace

Status set_window_input_area(const std::string& label, std::optional<geometry::Rect> area) {
  return with_window(label, [&](Entry& e) {
    e.input_area = area;
    apply_input_area(e);
  });
}

Status set_window_click_through(const std::string& label, bool through) {
  // An empty area lets every click through; none gives the whole window back.
  return set_window_input_area(label, through ? std::optional<geometry::Rect>(geometry::Rect{}) : std::nullopt);
}

Status set_window_visible_areas(const std::string& label, std::optional<std::vector<geometry::Rect>> areas) {
  Status result;
  auto st = with_window(label, [&](Entry& e) {
    if (gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(e.window)))) return;
    // Shaped in the window system only: a toolkit that knows of the shape paints just inside
    // it, and such partial paints of a web view drawn through OpenGL never reach the screen.
    std::optional<std::vector<geometry::Rect>> local;
    if (areas) local = local_pixels(e.window, *areas);
    result = platform::set_window_visible_shape(e.window, local);
  });
  return st ? st : result;
}

Status start_window_drag(const std::string& label) {
  Status result;
  auto st = with_window(label, [&](Entry& e) {
    auto press = last_pointer_press(GTK_WIDGET(e.view));
    if (!press) press = last_pointer_press(GTK_WIDGET(e.window));
    if (!press) {
      result = std::string("没有可用于拖动的鼠标按下事件");
      return;
    }
    gtk_window_begin_move_drag(e.window, static_cast<gint>(press->button), press->x_root, press->y_root, press->time);
  });
  return st ? st : result;
}

Result<bool> window_visible(const std::string& label) {
  bool visible = false;
  if (auto st = with_window(label, [&](Entry& e) { visible = gtk_widget_get_visible(GTK_WIDGET(e.window)); })) {
    return Error{*st};
  }
  return visible;
}

Status center_window(const std::string& label) {
  // The primary monitor of the same list every other placement reads (physical pixels), in
  // the window's own units.
  const auto monitor = primary_monitor_rect();
  return with_window(label, [&](Entry& e) {
    if (!monitor) return;
    const geometry::Rect area = geometry::unscale(*monitor, scale_of(e));
    int w = 0;
    int h = 0;
    gtk_window_get_size(e.window, &w, &h);
    gtk_window_move(e.window, area.x + (area.width - w) / 2, area.y + (area.height - h) / 2);
  });
}

Status set_window_close_handler(const std::string& label, std::function<void()> on_close) {
  return with_window(label, [&](Entry& e) { e.on_close = std::move(on_close); });
}

Status set_window_dark_frame(const std::string& label, bool dark) {
  Status result;
  auto st = with_window(label, [&](Entry& e) {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(e.window));
    if (!gw) {
      result = fmt::format("窗口 {} 尚未实现", label);
      return;
    }
    // The hint window managers read for a frame's colour variant, as GTK itself sets it.
    const std::string variant = dark ? "dark" : "light";
    gdk_property_change(gw, gdk_atom_intern_static_string("_GTK_THEME_VARIANT"),
                        gdk_atom_intern_static_string("UTF8_STRING"), 8, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(variant.data()), static_cast<gint>(variant.size()));
  });
  return st ? st : result;
}

Status reload_window_page(const std::string& label) {
  return with_window(label, [](Entry& e) { webkit_web_view_reload(e.view); });
}

Result<int> window_scale_factor(const std::string& label) {
  int scale = 1;
  if (auto st = with_window(label, [&](Entry& e) { scale = scale_of(e); })) return Error{*st};
  return scale;
}

namespace {

// The window's frame rectangle in logical pixels, and its scale factor.
Result<std::pair<GdkRectangle, int>> frame_of(const std::string& label) {
  GdkRectangle r{};
  int scale = 1;
  bool realized = false;
  auto st = with_window(label, [&](Entry& e) {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(e.window));
    if (!gw) return;
    realized = true;
    gdk_window_get_frame_extents(gw, &r);
    scale = std::max(gdk_window_get_scale_factor(gw), 1);
  });
  if (st) return Error{*st};
  if (!realized) return Error{fmt::format("窗口 {} 尚未实现", label)};
  return std::make_pair(r, scale);
}

int root_scale() {
  GdkWindow* root = gdk_get_default_root_window();
  return root ? std::max(gdk_window_get_scale_factor(root), 1) : 1;
}

}  // namespace

Result<geometry::Point> window_outer_position(const std::string& label) {
  auto f = frame_of(label);
  if (!f) return Error{f.error()};
  return geometry::scale(geometry::Point{f->first.x, f->first.y}, f->second);
}

Result<geometry::Size> window_outer_size(const std::string& label) {
  auto f = frame_of(label);
  if (!f) return Error{f.error()};
  return geometry::scale(geometry::Size{f->first.width, f->first.height}, f->second);
}

Result<geometry::Point> window_inner_position(const std::string& label) {
  geometry::Point p;
  bool realized = false;
  auto st = with_window(label, [&](Entry& e) {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(e.window));
    if (!gw) return;
    realized = true;
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    p = geometry::scale(geometry::Point{x, y}, std::max(gdk_window_get_scale_factor(gw), 1));
  });
  if (st) return Error{*st};
  if (!realized) return Error{fmt::format("窗口 {} 尚未实现", label)};
  return p;
}

Result<geometry::Size> window_inner_size(const std::string& label) {
  geometry::Size size;
  bool realized = false;
  auto st = with_window(label, [&](Entry& e) {
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(e.window));
    if (!gw) return;
    realized = true;
    const int scale = std::max(gdk_window_get_scale_factor(gw), 1);
    size.width = gdk_window_get_width(gw) * scale;
    size.height = gdk_window_get_height(gw) * scale;
  });
  if (st) return Error{*st};
  if (!realized) return Error{fmt::format("窗口 {} 尚未实现", label)};
  return size;
}

Status set_window_physical_position(const std::string& label, int x, int y) {
  return with_window(label, [&](Entry& e) {
    const int scale = scale_of(e);
    gtk_window_move(e.window, x / scale, y / scale);
  });
}

Status set_window_physical_size(const std::string& label, int width, int height) {
  if (width <= 0 || height <= 0) return fmt::format("非法窗口尺寸 {}×{}", width, height);
  return with_window(label, [&](Entry& e) {
    const int scale = scale_of(e);
    resize(e, std::max(width / scale, 1), std::max(height / scale, 1));
  });
}

std::vector<geometry::Rect> monitor_rects() {
  std::vector<geometry::Rect> out;
  if (!tasks::on_main_thread()) return out;
  for (const auto& m : platform::monitor_areas()) out.push_back(m.rect);
  return out;
}

std::optional<geometry::Rect> primary_monitor_rect() {
  if (!tasks::on_main_thread()) return std::nullopt;
  for (const auto& m : platform::monitor_areas()) {
    if (m.primary) return m.rect;
  }
  return std::nullopt;
}

std::optional<geometry::Point> pointer_position() {
  GdkDisplay* display = tasks::on_main_thread() ? gdk_display_get_default() : nullptr;
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return geometry::scale(geometry::Point{x, y}, root_scale());
}

std::optional<geometry::Rect> pointer_work_area() {
  const auto p = pointer_position();
  if (!p) return std::nullopt;
  const auto areas = platform::monitor_areas();
  std::vector<geometry::Rect> rects;
  for (const auto& m : areas) rects.push_back(m.rect);
  const auto monitor = platform::nearest_monitor(rects, *p);
  if (!monitor) return std::nullopt;
  for (const auto& m : areas) {
    if (m.rect == *monitor) return m.work_area;
  }
  return std::nullopt;
}

void on_window_destroyed(std::function<void(const std::string& label)> observer) {
  observers().push_back(std::move(observer));
}

void close_all_windows() {
  if (!tasks::on_main_thread()) return;
  std::vector<GtkWidget*> all;
  for (const auto& [_, e] : registry()) all.push_back(GTK_WIDGET(e.window));
  for (auto* w : all) gtk_widget_destroy(w);
}

GtkWindow* gtk_window_of(const std::string& label) {
  auto it = registry().find(label);
  return it == registry().end() ? nullptr : it->second.window;
}

WebKitWebView* web_view_of(const std::string& label) {
  auto it = registry().find(label);
  return it == registry().end() ? nullptr : it->second.view;
}

}  // namespace shell
