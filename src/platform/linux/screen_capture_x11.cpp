// X11 backend of the screen capture layer, on its own XCB connection so that grabs run on
// any thread without touching the toolkit's display connection.
//
// The grab is one MIT-SHM GetImage of the root window into a memfd segment that the server
// attached by descriptor (SHM 1.2); the segment persists between captures and is replaced
// only when the desktop size changes. Windows come from the window manager's stacking list
// with their frame extents; without a window manager the root's mapped children stand in.
//
// The frozen desktop is a window of this connection whose background is a pixmap over that
// same segment (a shared pixmap): the server paints the grab itself the moment the window is
// mapped, with no copy and no drawing by us, so the screen freezes a few milliseconds after
// the grab, long before a web page could have drawn it.
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <spdlog/spdlog.h>

#include "platform/pixel_segment.h"
#include "platform/screen_capture.h"

namespace platform {
namespace {

template <class T>
struct Reply {
  T* p = nullptr;
  explicit Reply(T* r) : p(r) {}
  Reply(const Reply&) = delete;
  ~Reply() { std::free(p); }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

struct Atoms {
  xcb_atom_t client_list_stacking, frame_extents, wm_state, wm_state_hidden, window_type, window_type_desktop,
      net_wm_name, utf8_string, net_wm_pid;
};

class X11ScreenCapture final : public ScreenCapture {
 public:
  X11ScreenCapture(xcb_connection_t* conn, xcb_screen_t* screen) : conn_(conn), screen_(screen) {
    intern_atoms();
    shm_fd_ok_ = query_shm();
    randr_ok_ = query_randr();
    bpp32_ = root_depth_has_32bpp();
  }
  ~X11ScreenCapture() override {
    if (curtain_) xcb_destroy_window(conn_, curtain_);
    if (frozen_pixmap_) xcb_free_pixmap(conn_, frozen_pixmap_);
    if (seg_id_) xcb_shm_detach(conn_, seg_id_);
    xcb_disconnect(conn_);
  }

  Capabilities capabilities() const override {
    return {.shared_memory_grab = shm_fd_ok_ && bpp32_,
            .window_list = true,
            .frame_extents = true,
            .frozen_desktop = shm_fd_ok_ && shm_pixmaps_ && bpp32_};
  }

  Status freeze(const geometry::Rect& rect) override;
  void thaw(std::optional<uint64_t> raise_first) override;
  bool frozen() const override {
    std::lock_guard lock(mu_);
    return curtain_mapped_;
  }

  std::vector<geometry::Rect> monitors() override {
    std::vector<geometry::Rect> out;
    if (randr_ok_) {
      Reply<xcb_randr_get_monitors_reply_t> r(
          xcb_randr_get_monitors_reply(conn_, xcb_randr_get_monitors(conn_, screen_->root, 1), nullptr));
      if (r) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r.p); it.rem; xcb_randr_monitor_info_next(&it))
          out.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
      }
    }
    if (out.empty()) out.push_back(root_rect(xcb_get_geometry(conn_, screen_->root)));
    return out;
  }

  std::optional<geometry::Rect> virtual_desktop() override {
    // Asked before the monitors, so that both answers come in one round trip.
    const xcb_get_geometry_cookie_t root_asked = xcb_get_geometry(conn_, screen_->root);
    auto box = bounding_box(monitors());
    const geometry::Rect root = root_rect(root_asked);
    if (!box) return std::nullopt;
    // The root window is the most the server can copy; monitors never reach beyond it.
    int32_t right = std::min<int32_t>(box->x + box->width, root.width);
    int32_t bottom = std::min<int32_t>(box->y + box->height, root.height);
    box->x = std::max(box->x, 0), box->y = std::max(box->y, 0);
    box->width = right - box->x, box->height = bottom - box->y;
    if (box->width < 1 || box->height < 1) return std::nullopt;
    return box;
  }

  Result<std::shared_ptr<const PixelSegment>> segment_for(uint32_t width, uint32_t height) override {
    std::lock_guard lock(mu_);
    double ignored = 0;
    return ensure_segment(width, height, ignored);
  }

  Status warm_segment(uint32_t width, uint32_t height) override {
    std::lock_guard lock(mu_);
    if (segment_) return kOk;
    auto t = std::chrono::steady_clock::now();
    double ignored = 0;
    auto seg = ensure_segment(width, height, ignored);
    if (!seg) return seg.error();
    // The server's own mapping is what a grab faults in, so the server writes it: a fill of
    // the pixmap over the segment. Without that pixmap, writing our own mapping still puts
    // every page in memory; the server's mapping then faults in on the first grab.
    if (frozen_pixmap_) {
      xcb_gcontext_t gc = xcb_generate_id(conn_);
      uint32_t black = 0;
      xcb_create_gc(conn_, gc, frozen_pixmap_, XCB_GC_FOREGROUND, &black);
      xcb_rectangle_t all{0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
      xcb_generic_error_t* err = xcb_request_check(conn_, xcb_poly_fill_rectangle_checked(conn_, frozen_pixmap_, gc, 1, &all));
      xcb_free_gc(conn_, gc);
      std::free(err);  // a refused fill leaves the faults to the first grab, nothing worse
    } else {
      std::memset(writable_data(*segment_), 0, segment_->size());
    }
    spdlog::info("[截图] 预热共享像素段 {}x{} 耗时={:.1f}ms", width, height, ms_since(t));
    return kOk;
  }

  Result<Grab> grab(const geometry::Rect& rect) override {
    if (rect.width <= 0 || rect.height <= 0 || rect.width > 32767 || rect.height > 32767)
      return Error{"grab rectangle out of range"};
    std::lock_guard lock(mu_);
    Grab out;
    out.width = static_cast<uint32_t>(rect.width);
    out.height = static_cast<uint32_t>(rect.height);
    auto seg = ensure_segment(out.width, out.height, out.timings.segment_ms);
    if (!seg) return Error{seg.error()};
    out.segment = *seg;
    auto t = std::chrono::steady_clock::now();
    if (seg_id_) {
      xcb_generic_error_t* err = nullptr;
      Reply<xcb_shm_get_image_reply_t> r(xcb_shm_get_image_reply(
          conn_,
          xcb_shm_get_image(conn_, screen_->root, static_cast<int16_t>(rect.x), static_cast<int16_t>(rect.y),
                            out.width, out.height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg_id_, 0),
          &err));
      if (!r) {
        std::string text = err ? "X error " + std::to_string(err->error_code) : "connection lost";
        std::free(err);
        return Error{"XShmGetImage: " + text};
      }
    } else {
      // No descriptor passing: a plain GetImage copies through the socket into our segment.
      xcb_generic_error_t* err = nullptr;
      Reply<xcb_get_image_reply_t> r(xcb_get_image_reply(
          conn_,
          xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, static_cast<int16_t>(rect.x),
                        static_cast<int16_t>(rect.y), out.width, out.height, ~0u),
          &err));
      if (!r) {
        std::string text = err ? "X error " + std::to_string(err->error_code) : "connection lost";
        std::free(err);
        return Error{"XGetImage: " + text};
      }
      size_t n = std::min<size_t>(xcb_get_image_data_length(r.p), segment_->size());
      std::memcpy(writable_data(*segment_), xcb_get_image_data(r.p), n);
    }
    out.timings.grab_ms = ms_since(t);
    return out;
  }

  std::vector<WindowInfo> snapshot_windows(std::optional<uint64_t> exclude) override;

  std::optional<geometry::Point> cursor_pos() override {
    Reply<xcb_query_pointer_reply_t> r(
        xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, screen_->root), nullptr));
    if (!r) return std::nullopt;
    return geometry::Point{r->root_x, r->root_y};
  }

 private:
  // The root window's size as the server has it now. The connection's setup holds the size
  // at connect time only and is never updated when the screen is resized (RandR: a monitor
  // plugged in or a resolution changed), so it serves only when the server cannot answer.
  geometry::Rect root_rect(xcb_get_geometry_cookie_t asked) {
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn_, asked, nullptr));
    if (!g) return {0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
    return {0, 0, g->width, g->height};
  }
  xcb_atom_t atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  void intern_atoms() {
    atoms_ = {atom("_NET_CLIENT_LIST_STACKING"), atom("_NET_FRAME_EXTENTS"), atom("_NET_WM_STATE"),
              atom("_NET_WM_STATE_HIDDEN"),      atom("_NET_WM_WINDOW_TYPE"), atom("_NET_WM_WINDOW_TYPE_DESKTOP"),
              atom("_NET_WM_NAME"),              atom("UTF8_STRING"),       atom("_NET_WM_PID")};
  }
  bool query_shm() {
    Reply<xcb_shm_query_version_reply_t> r(xcb_shm_query_version_reply(conn_, xcb_shm_query_version(conn_), nullptr));
    if (!r) return false;
    shm_pixmaps_ = r->shared_pixmaps && r->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
    return r->major_version > 1 || (r->major_version == 1 && r->minor_version >= 2);
  }
  bool query_randr() {
    Reply<xcb_randr_query_version_reply_t> r(
        xcb_randr_query_version_reply(conn_, xcb_randr_query_version(conn_, 1, 5), nullptr));
    return r && (r->major_version > 1 || (r->major_version == 1 && r->minor_version >= 5));
  }
  bool root_depth_has_32bpp() {
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
      if (it.data->depth == screen_->root_depth) return it.data->bits_per_pixel == 32;
    return false;
  }

  Result<std::shared_ptr<const PixelSegment>> ensure_segment(uint32_t width, uint32_t height, double& ms) {
    if (!bpp32_) return Error{"the screen's pixel format is not 32 bits per pixel"};
    size_t size = size_t{width} * height * 4;
    if (segment_ && segment_->size() == size && seg_width_ == width) return std::shared_ptr<const PixelSegment>(segment_);
    auto t = std::chrono::steady_clock::now();
    auto made = make_pixel_segment(size, ++generation_);
    if (!made) return Error{made.error()};
    if (frozen_pixmap_) xcb_free_pixmap(conn_, frozen_pixmap_), frozen_pixmap_ = 0;
    if (seg_id_) xcb_shm_detach(conn_, seg_id_), seg_id_ = 0;
    if (shm_fd_ok_) {
      int fd = dup((*made)->fd());  // the request takes the descriptor it is given
      uint32_t id = xcb_generate_id(conn_);
      xcb_generic_error_t* err = fd >= 0 ? xcb_request_check(conn_, xcb_shm_attach_fd_checked(conn_, id, fd, 0)) : nullptr;
      if (fd >= 0 && !err) {
        seg_id_ = id;
        make_frozen_pixmap(width, height);
      } else {
        spdlog::warn("[截图] 共享内存段无法交给 X 服务器，改用套接字传输像素");
        std::free(err);
      }
    }
    segment_ = *made;
    seg_width_ = width;
    ms = ms_since(t);
    spdlog::info("[截图] 新建共享像素段 {}x{} bytes={} generation={}", width, height, size, generation_);
    return std::shared_ptr<const PixelSegment>(segment_);
  }

  // The pixmap over the segment that the frozen desktop shows; none when the server refuses it.
  void make_frozen_pixmap(uint32_t width, uint32_t height) {
    if (!shm_pixmaps_ || width > 32767 || height > 32767) return;
    uint32_t id = xcb_generate_id(conn_);
    xcb_generic_error_t* err = xcb_request_check(
        conn_, xcb_shm_create_pixmap_checked(conn_, id, screen_->root, static_cast<uint16_t>(width),
                                             static_cast<uint16_t>(height), screen_->root_depth, seg_id_, 0));
    if (err) {
      spdlog::warn("[截图] X 服务器不接受共享像素图 (X error {})，冻结画面不可用", err->error_code);
      std::free(err);
      return;
    }
    frozen_pixmap_ = id;
  }

  // The requests that describe one window, sent before any answer is read.
  struct Asked {
    xcb_window_t w;
    xcb_get_window_attributes_cookie_t attr;
    xcb_get_geometry_cookie_t geo;
    xcb_translate_coordinates_cookie_t pos;
    xcb_get_property_cookie_t state, type, ext, pid, name, legacy_name, class_name;
  };

  std::vector<xcb_window_t> stacking_top_first();
  Asked ask(xcb_window_t w);
  std::optional<WindowInfo> describe(const Asked& a, bool managed);
  void add_child_rects(std::vector<WindowInfo>& windows);

  xcb_connection_t* conn_;
  xcb_screen_t* screen_;
  Atoms atoms_{};
  bool shm_fd_ok_ = false;
  bool randr_ok_ = false;
  bool bpp32_ = false;
  bool shm_pixmaps_ = false;
  mutable std::mutex mu_;
  std::shared_ptr<PixelSegment> segment_;
  uint32_t seg_width_ = 0;
  uint32_t seg_id_ = 0;
  uint64_t generation_ = 0;
  xcb_pixmap_t frozen_pixmap_ = 0;
  xcb_window_t curtain_ = 0;
  geometry::Rect curtain_rect_{};
  bool curtain_mapped_ = false;
};

Status X11ScreenCapture::freeze(const geometry::Rect& rect) {
  std::lock_guard lock(mu_);
  if (!frozen_pixmap_ || !segment_ || segment_->size() != size_t(rect.width) * size_t(rect.height) * 4 ||
      seg_width_ != uint32_t(rect.width))
    return std::string("no pixmap over the grab for a frozen desktop");
  if (curtain_ && !(curtain_rect_ == rect)) xcb_destroy_window(conn_, curtain_), curtain_ = 0, curtain_mapped_ = false;
  if (!curtain_) {
    curtain_ = xcb_generate_id(conn_);
    // Clicks and keys that land on the picture go nowhere: passed on to the root, they would
    // reach the window manager (its desktop menu) or whatever selects them there.
    const uint32_t blocked = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                             XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    const uint32_t values[] = {frozen_pixmap_, 1, blocked};
    xcb_create_window(conn_, screen_->root_depth, curtain_, screen_->root, static_cast<int16_t>(rect.x),
                      static_cast<int16_t>(rect.y), static_cast<uint16_t>(rect.width), static_cast<uint16_t>(rect.height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_DONT_PROPAGATE, values);
    static constexpr char kName[] = "Vantrix frozen desktop";
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, curtain_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof kName - 1, kName);
    curtain_rect_ = rect;
  } else {
    xcb_change_window_attributes(conn_, curtain_, XCB_CW_BACK_PIXMAP, &frozen_pixmap_);
  }
  // Mapping keeps a window's place in the stack: it goes on top first, above whatever was
  // raised since it was last shown.
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(conn_, curtain_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  if (curtain_mapped_) xcb_clear_area(conn_, 0, curtain_, 0, 0, 0, 0);  // a newer grab in the same pixmap
  xcb_map_window(conn_, curtain_);
  // A round trip: once it returns, the server has painted the picture.
  Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
  if (!sync) return std::string("connection lost");
  curtain_mapped_ = true;
  return kOk;
}

void X11ScreenCapture::thaw(std::optional<uint64_t> raise_first) {
  std::lock_guard lock(mu_);
  if (!curtain_mapped_) return;
  if (raise_first) {
    // What the raised window uncovers keeps the picture until that window has painted it,
    // instead of its background flashing up first.
    const uint32_t none = XCB_BACK_PIXMAP_NONE, above = XCB_STACK_MODE_ABOVE;
    auto w = static_cast<xcb_window_t>(*raise_first);
    xcb_change_window_attributes(conn_, w, XCB_CW_BACK_PIXMAP, &none);
    xcb_configure_window(conn_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  xcb_unmap_window(conn_, curtain_);
  xcb_flush(conn_);
  curtain_mapped_ = false;
}

std::vector<xcb_window_t> X11ScreenCapture::stacking_top_first() {
  std::vector<xcb_window_t> out;
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, screen_->root, atoms_.client_list_stacking, XCB_ATOM_WINDOW, 0, 65536),
      nullptr));
  if (r && r->format == 32 && r->type == XCB_ATOM_WINDOW) {
    auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(r.p));
    out.assign(ids, ids + xcb_get_property_value_length(r.p) / 4);
  }
  std::reverse(out.begin(), out.end());  // the list runs bottom to top
  return out;
}

std::string text_of(const Reply<xcb_get_property_reply_t>& r) {
  if (!r || r->format != 8) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(r.p)),
                     static_cast<size_t>(xcb_get_property_value_length(r.p)));
}

// The windows below each listed window, level by level: a level costs two round trips however
// many windows it holds, as its requests all go out before the first answer is read.
void X11ScreenCapture::add_child_rects(std::vector<WindowInfo>& windows) {
  struct Kid {
    xcb_window_t w;
    size_t owner;  // index into `windows`
    xcb_get_window_attributes_cookie_t attr;
    xcb_get_geometry_cookie_t geo;
    xcb_translate_coordinates_cookie_t pos;
  };
  std::vector<std::pair<xcb_window_t, size_t>> level;
  for (size_t i = 0; i < windows.size(); ++i) level.emplace_back(static_cast<xcb_window_t>(windows[i].handle), i);
  while (!level.empty()) {
    std::vector<xcb_query_tree_cookie_t> trees;
    for (const auto& [w, owner] : level) trees.push_back(xcb_query_tree(conn_, w));
    std::vector<Kid> kids;
    for (size_t i = 0; i < level.size(); ++i) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, trees[i], nullptr));
      if (!tree || windows[level[i].second].child_rects.size() >= 512) continue;
      xcb_window_t* ids = xcb_query_tree_children(tree.p);
      for (int k = 0, n = xcb_query_tree_children_length(tree.p); k < n; ++k)
        kids.push_back({ids[k], level[i].second, xcb_get_window_attributes(conn_, ids[k]),
                        xcb_get_geometry(conn_, ids[k]), xcb_translate_coordinates(conn_, ids[k], screen_->root, 0, 0)});
    }
    level.clear();
    for (const Kid& k : kids) {
      Reply<xcb_get_window_attributes_reply_t> attr(xcb_get_window_attributes_reply(conn_, k.attr, nullptr));
      Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(conn_, k.geo, nullptr));
      Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(conn_, k.pos, nullptr));
      std::vector<geometry::Rect>& out = windows[k.owner].child_rects;
      if (!attr || attr->map_state != XCB_MAP_STATE_VIEWABLE || out.size() >= 512) continue;
      level.emplace_back(k.w, k.owner);
      if (!g || !at) continue;
      const geometry::Rect& parent = windows[k.owner].rect;
      const geometry::Rect rect{at->dst_x, at->dst_y, g->width, g->height};
      auto cut = geometry::intersect(rect, parent);
      if (!cut) continue;
      bool covers_parent = rect.right() >= parent.right() && rect.y <= parent.y && rect.x <= parent.x &&
                           rect.bottom() >= parent.bottom();
      if (covers_parent || std::find(out.begin(), out.end(), *cut) != out.end()) continue;
      out.push_back(*cut);
    }
  }
}

X11ScreenCapture::Asked X11ScreenCapture::ask(xcb_window_t w) {
  return {w,
          xcb_get_window_attributes(conn_, w),
          xcb_get_geometry(conn_, w),
          xcb_translate_coordinates(conn_, w, screen_->root, 0, 0),
          xcb_get_property(conn_, 0, w, atoms_.wm_state, XCB_ATOM_ATOM, 0, 64),
          xcb_get_property(conn_, 0, w, atoms_.window_type, XCB_ATOM_ATOM, 0, 64),
          xcb_get_property(conn_, 0, w, atoms_.frame_extents, XCB_ATOM_CARDINAL, 0, 4),
          xcb_get_property(conn_, 0, w, atoms_.net_wm_pid, XCB_ATOM_CARDINAL, 0, 1),
          xcb_get_property(conn_, 0, w, atoms_.net_wm_name, atoms_.utf8_string, 0, 1024),
          xcb_get_property(conn_, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024),
          xcb_get_property(conn_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024)};
}

// Reads every answer of `a`, also when an early one already rules the window out.
std::optional<WindowInfo> X11ScreenCapture::describe(const Asked& a, bool managed) {
  Reply<xcb_get_window_attributes_reply_t> attr(xcb_get_window_attributes_reply(conn_, a.attr, nullptr));
  Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(conn_, a.geo, nullptr));
  Reply<xcb_translate_coordinates_reply_t> pos(xcb_translate_coordinates_reply(conn_, a.pos, nullptr));
  Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(conn_, a.state, nullptr));
  Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(conn_, a.type, nullptr));
  Reply<xcb_get_property_reply_t> ext(xcb_get_property_reply(conn_, a.ext, nullptr));
  Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(conn_, a.pid, nullptr));
  Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(conn_, a.name, nullptr));
  Reply<xcb_get_property_reply_t> legacy_name(xcb_get_property_reply(conn_, a.legacy_name, nullptr));
  Reply<xcb_get_property_reply_t> class_name(xcb_get_property_reply(conn_, a.class_name, nullptr));
  if (!attr || !geo || !pos || attr->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
  if (!managed && attr->override_redirect) return std::nullopt;
  auto has_atom = [](const Reply<xcb_get_property_reply_t>& r, xcb_atom_t at) {
    if (!r || r->format != 32) return false;
    auto* v = static_cast<xcb_atom_t*>(xcb_get_property_value(r.p));
    return std::find(v, v + xcb_get_property_value_length(r.p) / 4, at) != v + xcb_get_property_value_length(r.p) / 4;
  };
  if (has_atom(state, atoms_.wm_state_hidden)) return std::nullopt;       // minimised
  if (has_atom(type, atoms_.window_type_desktop)) return std::nullopt;   // the desktop itself
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  if (ext && ext->format == 32 && xcb_get_property_value_length(ext.p) == 16) {
    auto* e = static_cast<uint32_t*>(xcb_get_property_value(ext.p));
    left = static_cast<int32_t>(e[0]), right = static_cast<int32_t>(e[1]);
    top = static_cast<int32_t>(e[2]), bottom = static_cast<int32_t>(e[3]);
  }
  WindowInfo info;
  info.handle = a.w;
  info.rect = geometry::from_edges(int64_t{pos->dst_x} - left, int64_t{pos->dst_y} - top,
                                   int64_t{pos->dst_x} + geo->width + right, int64_t{pos->dst_y} + geo->height + bottom);
  if (info.rect.width < 40 || info.rect.height < 40) return std::nullopt;
  if (pid && pid->format == 32 && xcb_get_property_value_length(pid.p) == 4)
    info.pid = *static_cast<uint32_t*>(xcb_get_property_value(pid.p));
  info.title = text_of(name);
  if (info.title.empty()) info.title = text_of(legacy_name);
  std::string cls = text_of(class_name);  // "instance\0class\0"
  if (auto nul = cls.find('\0'); nul != std::string::npos) cls = cls.substr(nul + 1);
  if (!cls.empty() && cls.back() == '\0') cls.pop_back();
  info.class_name = cls;
  return info;
}

// A desktop of many windows costs a few round trips, not a few per window: every window's
// requests go out before the first answer is read.
std::vector<WindowInfo> X11ScreenCapture::snapshot_windows(std::optional<uint64_t> exclude) {
  bool managed = true;
  std::vector<xcb_window_t> order = stacking_top_first();
  if (order.empty()) {
    managed = false;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, screen_->root), nullptr));
    if (tree) {
      xcb_window_t* kids = xcb_query_tree_children(tree.p);
      order.assign(kids, kids + xcb_query_tree_children_length(tree.p));
      std::reverse(order.begin(), order.end());
    }
  }
  std::vector<Asked> asked;
  for (xcb_window_t w : order)
    if (!exclude || w != *exclude) asked.push_back(ask(w));
  std::vector<WindowInfo> out;
  for (const Asked& a : asked) {
    auto info = describe(a, managed);
    if (!info) continue;
    info->z_index = out.size();
    out.push_back(std::move(*info));
  }
  add_child_rects(out);
  spdlog::debug("[窗口检测] 单次快照枚举到 {} 个可框定窗口", out.size());
  return out;
}

// Without a display there is no desktop: every capture fails with its size error.
std::unique_ptr<ScreenCapture> no_display() {
  NullScreenSetup setup;
  setup.monitors.clear();
  return null_screen_capture(std::move(setup));
}

}  // namespace

std::unique_ptr<ScreenCapture> open_screen_capture() {
  int screen_num = 0;
  xcb_connection_t* conn = xcb_connect(nullptr, &screen_num);
  if (!conn || xcb_connection_has_error(conn)) {
    if (conn) xcb_disconnect(conn);
    spdlog::warn("[截图] 无法连接 X 显示，截图后端不可用");
    return no_display();
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screen_num && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(conn);
    return no_display();
  }
  return std::make_unique<X11ScreenCapture>(conn, it.data);
}

}  // namespace platform
