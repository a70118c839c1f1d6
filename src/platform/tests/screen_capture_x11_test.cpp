// Runs under a private Xvfb (scripts/with-xvfb.sh): the test is the only client, so it plays
// the window manager's part by writing the stacking list and frame extents itself.
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/screen_capture.h"

namespace platform {
namespace {

// Two connections to one server are in play: `conn` plays the other programs and the window
// manager, while `capture` talks over its own. Requests keep their order within a connection but
// not between the two, so a test calls sync() after changing the screen and before asking the
// capture about it.
class X11Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    conn = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(conn)) << "needs an X server (run through scripts/with-xvfb.sh)";
    screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    capture = open_screen_capture();
  }
  // Closing the connection makes the server destroy the windows made through it, so a test that
  // leaves its windows behind does not pass them on to the next one.
  void TearDown() override { xcb_disconnect(conn); }

  // Asks for something trivial and waits for the answer. The server handles a connection's
  // requests in order, so once the reply is here, everything sent earlier on `conn` has been
  // carried out. The reply is the caller's to free.
  void sync() { free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }
  // The 0 lets the server create the atom if it has none by that name, so a property can be
  // written before any other client has used it.
  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, strlen(name), name), nullptr);
    xcb_atom_t a = r->atom;
    free(r);
    return a;
  }
  void set_root_colour(uint32_t rgb) {
    xcb_change_window_attributes(conn, screen->root, XCB_CW_BACK_PIXEL, &rgb);
    // A new background colour repaints nothing by itself; clearing does. Width and height 0 mean
    // as far as the window's right and bottom edges.
    xcb_clear_area(conn, 0, screen->root, 0, 0, 0, 0);
    sync();
  }
  // Coordinates are relative to the parent, and the border is 0 wide, so a window covers exactly w
  // x h. The server paints the background by itself on mapping, so no drawing is needed. The
  // requests may still be queued on return: call sync() before relying on the window.
  xcb_window_t make_window(xcb_window_t parent, int16_t x, int16_t y, uint16_t w, uint16_t h, uint32_t rgb) {
    xcb_window_t id = xcb_generate_id(conn);
    uint32_t values[] = {rgb};
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, id, parent, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(conn, id);
    return id;
  }
  // Despite the name it writes any list of 32-bit items; `type` tells cardinals, atoms and windows
  // apart. The length passed counts items, not bytes.
  void set_cardinals(xcb_window_t w, const char* prop, xcb_atom_t type, std::vector<uint32_t> values) {
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, w, atom(prop), type, 32, values.size(), values.data());
  }
  uint32_t pixel(const Grab& g, uint32_t x, uint32_t y) {
    uint32_t v;
    // Rows follow each other without padding at 4 bytes a pixel: in a grab 200 wide, pixel (5, 2)
    // starts at byte (2 * 200 + 5) * 4 = 1620. `y` is widened first so the product cannot overflow
    // 32 bits. The top byte carries no colour and is masked off.
    std::memcpy(&v, g.segment->data() + (size_t{y} * g.width + x) * 4, 4);
    return v & 0x00ffffff;
  }

  xcb_connection_t* conn = nullptr;
  xcb_screen_t* screen = nullptr;
  std::unique_ptr<ScreenCapture> capture;
};

TEST_F(X11Fixture, GrabsTheWholeDesktopIntoAPersistentSharedSegment) {
  auto caps = capture->capabilities();
  EXPECT_TRUE(caps.shared_memory_grab);
  EXPECT_FALSE(caps.exclude_from_capture);
  auto desk = capture->virtual_desktop();
  ASSERT_TRUE(desk.has_value());
  EXPECT_EQ(*desk, (geometry::Rect{0, 0, screen->width_in_pixels, screen->height_in_pixels}));

  set_root_colour(0x3366cc);
  auto first = capture->grab(*desk);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->width, uint32_t(desk->width));
  EXPECT_GE(first->segment->fd(), 0);
  EXPECT_EQ(pixel(*first, 0, 0), 0x3366ccu);
  EXPECT_EQ(pixel(*first, first->width - 1, first->height - 1), 0x3366ccu);

  set_root_colour(0xcc0011);
  auto second = capture->grab(*desk);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->segment->generation(), first->segment->generation()) << "same size: same segment";
  EXPECT_EQ(pixel(*second, 5, 5), 0xcc0011u);

  auto smaller = capture->grab({0, 0, 200, 100});
  ASSERT_TRUE(smaller.ok());
  EXPECT_NE(smaller->segment->generation(), first->segment->generation()) << "new size: new segment";
  // `first` and `second` share one segment, so `first` shows the second colour here, not the
  // 0x3366cc it was taken with. A grab's pixels last only until the next grab of the same size.
  EXPECT_EQ(pixel(*first, 5, 5), 0xcc0011u) << "the old segment stays readable while held";
}

// Pages of the segment that are in memory, through our own mapping of it.
size_t resident_pages(const PixelSegment& seg) {
  size_t page = size_t(sysconf(_SC_PAGESIZE));
  // One entry for each page, rounded up: with 4096-byte pages, 4097 bytes need two.
  std::vector<unsigned char> in((seg.size() + page - 1) / page);
  // A failed query counts as no pages at all, so the caller's comparison fails instead of passing
  // by accident.
  if (mincore(const_cast<uint8_t*>(seg.data()), seg.size(), in.data()) != 0) return 0;
  // Only the lowest bit of an entry tells whether the page is resident; the others are not
  // defined.
  return size_t(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

TEST_F(X11Fixture, AWarmedSegmentIsInMemoryBeforeTheFirstGrabAndAGrabIsNeverWrittenOver) {
  auto desk = *capture->virtual_desktop();
  auto w = uint32_t(desk.width), h = uint32_t(desk.height);
  ASSERT_EQ(capture->warm_segment(w, h), kOk);
  auto seg = capture->segment_for(w, h);
  ASSERT_TRUE(seg.ok()) << seg.error();
  size_t pages = ((*seg)->size() + size_t(sysconf(_SC_PAGESIZE)) - 1) / size_t(sysconf(_SC_PAGESIZE));
  EXPECT_EQ(resident_pages(**seg), pages) << "every page written before any grab";

  set_root_colour(0x33aa55);
  auto first = capture->grab(desk);
  ASSERT_TRUE(first.ok()) << first.error();
  // The same generation means the grab filled the segment that was warmed, rather than one of its
  // own.
  EXPECT_EQ(first->segment->generation(), (*seg)->generation());
  EXPECT_EQ(first->timings.segment_ms, 0.0) << "the grab made no segment of its own";
  EXPECT_EQ(pixel(*first, w / 2, h / 2), 0x33aa55u);

  // `first` still holds the warmed segment. Neither warming its size again nor warming another
  // size may clear it or put a different segment in its place, which the generation check at the
  // end confirms.
  ASSERT_EQ(capture->warm_segment(w, h), kOk);
  ASSERT_EQ(capture->warm_segment(w / 2, h / 2), kOk);
  EXPECT_EQ(pixel(*first, 0, 0), 0x33aa55u) << "warming again leaves the capture's pixels alone";
  EXPECT_EQ(pixel(*first, w - 1, h - 1), 0x33aa55u);
  EXPECT_EQ(capture->segment_for(w, h).value()->generation(), first->segment->generation());
}

TEST_F(X11Fixture, ListsWindowsTopmostFirstWithTheirFrames) {
  xcb_window_t bottom = make_window(screen->root, 100, 100, 400, 300, 0x00ff00);
  xcb_window_t child = make_window(bottom, 10, 20, 50, 60, 0x0000ff);
  make_window(child, 25, 35, 20, 20, 0x0000fe);  // a level further down
  xcb_window_t top = make_window(screen->root, 300, 200, 200, 150, 0xff0000);
  make_window(top, 10, 10, 30, 30, 0xfe0000);
  // Mapped and in the stacking list like `bottom`, yet absent from the expected result. Children
  // are treated differently: one of the same 30 x 30 size is reported under `top`.
  xcb_window_t tiny = make_window(screen->root, 0, 0, 30, 30, 0xffffff);
  xcb_window_t minimised = make_window(screen->root, 600, 600, 100, 100, 0xffffff);
  xcb_window_t overlay = make_window(screen->root, 900, 650, 100, 100, 0x000000);
  xcb_unmap_window(conn, overlay);  // drawn later; its id must still be left out
  xcb_map_window(conn, overlay);
  // The order is left, right, top, bottom.
  set_cardinals(top, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {5, 6, 20, 7});
  // The window stays mapped, so this state alone tells that it is minimised.
  set_cardinals(minimised, "_NET_WM_STATE", XCB_ATOM_ATOM, {atom("_NET_WM_STATE_HIDDEN")});
  const char title[] = "Editor";
  xcb_change_property(conn, XCB_PROP_MODE_REPLACE, top, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, 6, title);
  // WM_CLASS holds two strings, each ended by a zero byte: the instance, then the class. The 12
  // bytes are 7 for "editor" and 5 for "Edit", and the second is the one expected back.
  xcb_change_property(conn, XCB_PROP_MODE_REPLACE, top, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 12, "editor\0Edit\0");
  set_cardinals(top, "_NET_WM_PID", XCB_ATOM_CARDINAL, {4242});
  // This list runs from the bottom of the stack to the top, the reverse of the order the snapshot
  // returns.
  set_cardinals(screen->root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {bottom, tiny, minimised, top, overlay});
  sync();

  auto windows = capture->snapshot_windows(overlay);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].handle, top);
  // The window's own 300, 200, 200 x 150 grown by its frame: x 300 - 5, y 200 - 20, width 200 + 5
  // + 6, height 150 + 20 + 7.
  EXPECT_EQ(windows[0].rect, (geometry::Rect{295, 180, 211, 177}));
  EXPECT_EQ(windows[0].title, "Editor");
  EXPECT_EQ(windows[0].class_name, "Edit");
  EXPECT_EQ(windows[0].pid, 4242u);
  EXPECT_EQ(windows[0].z_index, 0u);
  EXPECT_EQ(windows[0].child_rects, (std::vector<geometry::Rect>{{310, 210, 30, 30}}));
  EXPECT_EQ(windows[1].handle, bottom);
  // The index counts reported windows only: the two left out between `top` and `bottom` leave no
  // gap.
  EXPECT_EQ(windows[1].z_index, 1u);
  // Children are given in root coordinates, at whatever depth: the child lies at 100 + 10, 100 +
  // 20, and the one inside it at 110 + 25, 120 + 35.
  EXPECT_EQ(windows[1].child_rects, (std::vector<geometry::Rect>{{110, 120, 50, 60}, {135, 155, 20, 20}}));

  auto grab = capture->grab(*capture->virtual_desktop());
  ASSERT_TRUE(grab.ok());
  EXPECT_EQ(pixel(*grab, 120, 130), 0x0000ffu);  // the child over its parent
  EXPECT_EQ(pixel(*grab, 450, 250), 0xff0000u);  // the top window over the bottom one
  (void)child;
}

// What the screen shows at a point, whoever's window it is.
uint32_t screen_pixel(xcb_connection_t* conn, xcb_window_t root, int16_t x, int16_t y) {
  auto* r = xcb_get_image_reply(conn, xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u), nullptr);
  // Real results have their top byte cleared, so this value equals no colour and a failed read
  // cannot pass for a match.
  if (!r) return 0xffffffff;
  uint32_t v = 0;
  std::memcpy(&v, xcb_get_image_data(r), 4);
  free(r);
  return v & 0x00ffffff;
}

TEST_F(X11Fixture, TheFrozenDesktopShowsTheGrabOverEverythingUntilItIsThawed) {
  ASSERT_TRUE(capture->capabilities().frozen_desktop) << "Xvfb offers shared pixmaps";
  auto desk = *capture->virtual_desktop();
  // The result is an error when it holds something, so true means that freezing was refused.
  EXPECT_TRUE(capture->freeze(desk)) << "nothing grabbed yet: nothing to show";
  EXPECT_FALSE(capture->frozen());

  // A property on the root window can outlive the client that wrote it, so a list from an earlier
  // test might name windows that are gone.
  xcb_delete_property(conn, screen->root, atom("_NET_CLIENT_LIST_STACKING"));  // no window manager here
  set_root_colour(0x3366cc);
  xcb_window_t app = make_window(screen->root, 100, 100, 200, 150, 0x00ff00);
  xcb_window_t other = make_window(screen->root, 500, 400, 100, 100, 0xffffff);
  sync();
  ASSERT_TRUE(capture->grab(desk).ok());
  ASSERT_EQ(capture->freeze(desk), kOk);
  EXPECT_TRUE(capture->frozen());
  EXPECT_EQ(capture->snapshot_windows(std::nullopt).size(), 2u) << "the picture is no window to snap to";

  // The desktop goes on changing beneath the picture; the screen does not.
  set_root_colour(0xcc0011);
  // Something changes under each point sampled below: the root at (5, 5), `app` at (150, 150), and
  // `other`, which vanishes from (550, 450).
  uint32_t red = 0xff0000;
  xcb_change_window_attributes(conn, app, XCB_CW_BACK_PIXEL, &red);
  xcb_clear_area(conn, 0, app, 0, 0, 0, 0);
  xcb_unmap_window(conn, other);
  sync();
  // Read once without retrying, so the picture has to be up by the time freeze() returns.
  EXPECT_EQ(screen_pixel(conn, screen->root, 5, 5), 0x3366ccu);
  EXPECT_EQ(screen_pixel(conn, screen->root, 150, 150), 0x00ff00u);
  EXPECT_EQ(screen_pixel(conn, screen->root, 550, 450), 0xffffffu);

  // A newer grab while frozen is what the screen shows then: the picture itself.
  ASSERT_TRUE(capture->grab(desk).ok());
  ASSERT_EQ(capture->freeze(desk), kOk);
  sync();
  // `app` is red underneath by now; green shows that the second grab read the picture.
  EXPECT_EQ(screen_pixel(conn, screen->root, 150, 150), 0x00ff00u);

  // Thawed with a window raised above it first: that window is on top, and the rest is live.
  xcb_map_window(conn, other);
  // With no sibling named, this sends the window to the bottom of the stack, so the picture covers
  // it until the thaw.
  uint32_t below = XCB_STACK_MODE_BELOW;
  xcb_configure_window(conn, other, XCB_CONFIG_WINDOW_STACK_MODE, &below);
  sync();
  capture->thaw(other);
  EXPECT_FALSE(capture->frozen());
  // The thaw went out on the capture's own connection, which the server reads when it will.
  auto shows = [&](int16_t x, int16_t y, uint32_t want) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(5)))
      if (screen_pixel(conn, screen->root, x, y) == want) return true;
    return false;
  };
  // This has to come first: it waits until the thaw has reached the screen, after which the single
  // reads below are enough.
  EXPECT_TRUE(shows(5, 5, 0xcc0011u)) << "the live desktop";
  EXPECT_EQ(screen_pixel(conn, screen->root, 550, 450), 0xffffffu) << "the window raised first stays on top";
  EXPECT_EQ(screen_pixel(conn, screen->root, 150, 150), 0xff0000u);
  capture->thaw(std::nullopt);  // nothing to take away
  xcb_destroy_window(conn, app);
  xcb_destroy_window(conn, other);
  sync();
}

TEST_F(X11Fixture, ReadsTheCursorAndTheMonitors) {
  xcb_warp_pointer(conn, XCB_NONE, screen->root, 0, 0, 0, 0, 123, 45);
  sync();
  auto p = capture->cursor_pos();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->x, 123);
  EXPECT_EQ(p->y, 45);
  auto monitors = capture->monitors();
  ASSERT_FALSE(monitors.empty());
  EXPECT_EQ(nearest_monitor(monitors, {123, 45}), monitors.front());
}

// A screen that grows after the capture opened (a monitor plugged in): the capture reads the
// size it has now, not the size the connection was told of when it opened.
TEST_F(X11Fixture, FollowsTheScreenWhenItGrowsAfterTheCaptureOpened) {
  // These sizes were recorded when `conn` opened and do not follow later mode changes, so they
  // still name the full size after the screen shrinks.
  const geometry::Rect full{0, 0, screen->width_in_pixels, screen->height_in_pixels};
  const std::string full_mode = std::to_string(full.width) + "x" + std::to_string(full.height);
  // After the name and clock come four horizontal and four vertical timings; the first of each
  // four is the visible size, 640 x 480.
  ASSERT_EQ(std::system("xrandr --newmode vx_small 10 640 641 642 643 480 481 482 483 && "
                        "xrandr --addmode screen vx_small && xrandr --output screen --mode vx_small"),
            0);
  auto opened_small = open_screen_capture();
  // The capture's connection and the one that resized are read by the server in their own time.
  auto desktop_becomes = [&](const geometry::Rect& want) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(5)))
      if (opened_small->virtual_desktop() == want) return true;
    return false;
  };
  EXPECT_TRUE(desktop_becomes({0, 0, 640, 480}));

  ASSERT_EQ(std::system(("xrandr --output screen --mode " + full_mode).c_str()), 0);
  EXPECT_TRUE(desktop_becomes(full)) << "the desktop kept the size the capture opened with";
  EXPECT_EQ(opened_small->monitors(), std::vector<geometry::Rect>{full});
  set_root_colour(0x22aa44);
  // An absent desktop becomes an empty rectangle, which the next line rejects before anything is
  // grabbed.
  auto desk = opened_small->virtual_desktop().value_or(geometry::Rect{});
  ASSERT_EQ(desk, full);
  auto grab = opened_small->grab(desk);
  ASSERT_TRUE(grab.ok()) << grab.error();
  EXPECT_EQ(pixel(*grab, grab->width - 1, grab->height - 1), 0x22aa44u) << "the part the screen grew by";
  (void)std::system("xrandr --delmode screen vx_small; xrandr --rmmode vx_small");
}

TEST(MonitorHelpers, BoundingBoxAndNearestMonitor) {
  std::vector<geometry::Rect> m = {{-1920, -200, 1920, 1080}, {0, 0, 2560, 1440}};
  // The edges are the outermost of both: left -1920, top -200, right 2560, bottom 1440, hence 2560
  // + 1920 wide and 1440 + 200 high.
  EXPECT_EQ(bounding_box(m), (geometry::Rect{-1920, -200, 4480, 1640}));
  EXPECT_EQ(bounding_box({}), std::nullopt);
  EXPECT_EQ(nearest_monitor(m, {-5, 0}), m[0]);
  EXPECT_EQ(nearest_monitor(m, {3000, 100}), m[1]);
  // The left monitor ends at y 880, 120 pixels above the point; the other begins at x 0, 1000
  // pixels away.
  EXPECT_EQ(nearest_monitor(m, {-1000, 1000}), m[0]);  // in the gap below the left monitor
}

}  // namespace
}  // namespace platform
