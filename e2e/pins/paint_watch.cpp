// Watches what the screen shows of the next window whose role starts with the given text (the
// shell gives each window its label as role), or of a given window when it is mapped again,
// from the moment it is
// mapped until its look has stayed the same for a while, and prints one line per change:
//   "ready"                              once it watches (start the window after this)
//   "mapped 0x400049 pin-3 320x412"      the window came on the screen
//   "<ms> empty #rrggbb" / "<ms> drawn"  ms after the map: one flat colour, or anything else
//   "settled <ms>"                       the look the window kept; the ms of its last change
// A window painted before it is mapped shows "drawn" from its first line. Exits 1 when the
// window does not map, or its look does not settle, within the deadline. With PAINT_WATCH_DUMP
// set to a folder, every look is also written there as "<ms>.ppm", to be looked at.
//   paint_watch <role prefix | 0x window id> [deadline ms] [settle ms]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

std::string role_of(Display* d, Window w) {
  Atom role = XInternAtom(d, "WM_WINDOW_ROLE", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(d, w, role, 0, 256, False, AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
      data) {
    out.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  return out;
}

// Windows that vanish while we look at them are no error of ours.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

struct Look {
  uint64_t hash = 0;
  std::optional<unsigned long> flat;  // the one colour of an empty window
};

void dump(XImage* img, const char* folder, long ms) {
  const std::string path = std::string(folder) + "/" + std::to_string(ms) + ".ppm";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", img->width, img->height);
  for (int j = 0; j < img->height; ++j) {
    for (int i = 0; i < img->width; ++i) {
      const unsigned long p = XGetPixel(img, i, j);
      const unsigned char rgb[3] = {static_cast<unsigned char>((p & img->red_mask) >> 16),
                                    static_cast<unsigned char>((p & img->green_mask) >> 8),
                                    static_cast<unsigned char>(p & img->blue_mask)};
      std::fwrite(rgb, 1, 3, f);
    }
  }
  std::fclose(f);
}

// What the screen shows over the window's rectangle (its frame's look is the window manager's).
// A look unlike `last` is dumped when asked.
std::optional<Look> look_of(Display* d, Window w, long ms, std::optional<uint64_t> last) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return std::nullopt;
  Look look;
  look.flat = XGetPixel(img, 0, 0);
  uint64_t h = 1469598103934665603ull;
  for (int j = 0; j < a.height; ++j) {
    for (int i = 0; i < a.width; ++i) {
      const unsigned long p = XGetPixel(img, i, j);
      if (look.flat && p != *look.flat) look.flat.reset();
      h = (h ^ p) * 1099511628211ull;
    }
  }
  look.hash = h;
  const char* folder = std::getenv("PAINT_WATCH_DUMP");
  if (folder && h != last) dump(img, folder, ms);
  XDestroyImage(img);
  return look;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <role prefix | 0x window id> [deadline ms] [settle ms]\n", argv[0]);
    return 2;
  }
  const std::string wanted = argv[1];
  const long deadline_ms = argc > 2 ? std::atol(argv[2]) : 60000;
  const long settle_ms = argc > 3 ? std::atol(argv[3]) : 1000;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  XSetErrorHandler(ignore_errors);
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  const Window given = wanted.starts_with("0x") ? std::strtoul(wanted.c_str(), nullptr, 16) : 0;
  if (given) XSelectInput(d, given, StructureNotifyMask);
  XSync(d, False);
  std::printf("ready\n");
  std::fflush(stdout);

  const auto start = Clock::now();
  Window target = 0;
  while (!target) {
    if (ms_since(start) > deadline_ms) {
      std::printf("timeout: no window %s mapped\n", wanted.c_str());
      return 1;
    }
    if (!XPending(d)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (given) {
      if (e.type == MapNotify && e.xmap.window == given) target = given;
    } else if (e.type == CreateNotify) {
      // The role may come a moment after the window: it is read at the map.
      XSelectInput(d, e.xcreatewindow.window, StructureNotifyMask);
      XSync(d, False);
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, e.xcreatewindow.window, &a) && a.map_state != IsUnmapped &&
          role_of(d, e.xcreatewindow.window).starts_with(wanted)) {
        target = e.xcreatewindow.window;
      }
    } else if (e.type == MapNotify && role_of(d, e.xmap.window).starts_with(wanted)) {
      target = e.xmap.window;
    }
  }
  const auto mapped = Clock::now();
  XWindowAttributes a{};
  XGetWindowAttributes(d, target, &a);
  std::printf("mapped 0x%lx %s %dx%d\n", target, role_of(d, target).c_str(), a.width, a.height);
  std::fflush(stdout);

  std::optional<uint64_t> last;
  long changed_at = 0;
  for (;;) {
    const long now = ms_since(mapped);
    if (auto look = look_of(d, target, now, last); look && look->hash != last) {
      last = look->hash;
      changed_at = now;
      if (look->flat) {
        XColor c{};
        c.pixel = *look->flat;
        XQueryColor(d, DefaultColormap(d, DefaultScreen(d)), &c);
        std::printf("%ld empty #%02x%02x%02x\n", now, c.red >> 8, c.green >> 8, c.blue >> 8);
      } else {
        std::printf("%ld drawn\n", now);
      }
      std::fflush(stdout);
    }
    if (last && now - changed_at >= settle_ms) {
      std::printf("settled %ld\n", changed_at);
      return 0;
    }
    if (now > deadline_ms) {
      std::printf("timeout: the window's look did not settle\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
