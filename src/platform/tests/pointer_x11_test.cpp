// The pointer where the X server says it is, inside a private 800 × 600 X server.
#include <gtest/gtest.h>

#include "platform/pointer.h"

#include <X11/Xlib.h>  // after gtest: its macros (None) clash with gtest's names

namespace {

struct Spot {
  int x, y;
};

Spot pointer_now() {
  Display* d = XOpenDisplay(nullptr);
  Window root_ret, child;
  int rx = -1, ry = -1, wx, wy;
  unsigned mask;
  XQueryPointer(d, DefaultRootWindow(d), &root_ret, &child, &rx, &ry, &wx, &wy, &mask);
  XCloseDisplay(d);
  return {rx, ry};
}

TEST(PointerX11, MovesToTheExactPixelAndStopsAtTheScreenEdge) {
  struct Case {
    int x, y, want_x, want_y;
  } cases[] = {
      {123, 45, 123, 45},
      {124, 45, 124, 45},         // one pixel at a time, as the keyboard cursor moves
      {0, 0, 0, 0},
      {-50, 700, 0, 599},         // beyond the screen: its edge
      {70000, -70000, 799, 0},    // beyond what the protocol carries: no wrap-around
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(platform::warp_pointer(c.x, c.y)) << c.x << "," << c.y;
    Spot s = pointer_now();
    EXPECT_EQ(s.x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(s.y, c.want_y) << c.x << "," << c.y;
  }
}

}  // namespace
