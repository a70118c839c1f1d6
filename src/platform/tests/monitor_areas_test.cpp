// Runs under a private Xvfb (scripts/with-xvfb.sh) whose one screen is split into two
// monitors, the second without an output of its own: the toolkit's own list leaves such a
// monitor out, the capture's does not, and the program places windows by this list.
#include <gtest/gtest.h>

// After the test framework: X's headers define None, which the framework names a type.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/monitor_areas.h"

namespace {

TEST(MonitorAreas, ListsVirtualMonitorsWithTheFreePartOfEach) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  ASSERT_EQ(std::system("xrandr --setmonitor left 800/200x600/150+0+0 screen && "
                        "xrandr --setmonitor right 224/56x768/190+800+0 none"),
            0);
  // A panel along the top, as the window manager reports it.
  Display* dpy = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const long work[4] = {0, 20, 1024, 748};
  XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(work), 4);
  XSync(dpy, False);

  const auto areas = platform::monitor_areas();
  ASSERT_EQ(areas.size(), 2u);
  const auto& left = areas[0].rect.x == 0 ? areas[0] : areas[1];
  const auto& right = areas[0].rect.x == 0 ? areas[1] : areas[0];
  EXPECT_EQ(left.rect, (geometry::Rect{0, 0, 800, 600}));
  EXPECT_EQ(left.work_area, (geometry::Rect{0, 20, 800, 580}));
  EXPECT_EQ(right.rect, (geometry::Rect{800, 0, 224, 768}));
  EXPECT_EQ(right.work_area, (geometry::Rect{800, 20, 224, 748}));
  // This server names no primary monitor; the first stands for it.
  EXPECT_TRUE(areas[0].primary);
  EXPECT_FALSE(areas[1].primary);

  // Without a window manager's word, a monitor is free as a whole.
  XDeleteProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_WORKAREA", False));
  XSync(dpy, False);
  for (const auto& m : platform::monitor_areas()) EXPECT_EQ(m.work_area, m.rect);
}

}  // namespace
