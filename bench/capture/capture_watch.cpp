// Times a screenshot tool from the outside: starts its trigger command, then watches the X
// server until a top-level window comes on screen and a probe pixel shows the frozen desktop
// under the tool's shade (a darker copy of the known root colour), then ends the capture
// with Escape and waits for the desktop to come back.
//
//   capture_watch --count N [--colour RRGGBB] -- trigger-program args...
//
// Prints one line per round and "median_ms=… p95_ms=… map_median_ms=…" at the end.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Watch {
  xcb_connection_t* c;
  xcb_screen_t* s;
  int16_t px, py;

  uint32_t pixel() {
    auto* r = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, px, py, 1, 1, ~0u), nullptr);
    if (!r) return 0xffffffff;
    uint32_t v = 0;
    std::memcpy(&v, xcb_get_image_data(r), 4);
    free(r);
    return v & 0xffffff;
  }
  void set_root(uint32_t rgb) {
    xcb_change_window_attributes(c, s->root, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c, 0, s->root, 0, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }
  void key(uint8_t keycode) {
    xcb_test_fake_input(c, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
  }
  // A top-level window mapped, or moved onto the screen at full size (a window kept mapped
  // off the screen between captures).
  bool mapped_event() {
    bool mapped = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      uint8_t type = e->response_type & 0x7f;
      if (type == XCB_MAP_NOTIFY) mapped = true;
      if (type == XCB_CONFIGURE_NOTIFY) {
        auto* ce = reinterpret_cast<xcb_configure_notify_event_t*>(e);
        if (ce->x >= 0 && ce->y >= 0 && ce->x < s->width_in_pixels && ce->width >= s->width_in_pixels / 2) mapped = true;
      }
      free(e);
    }
    return mapped;
  }
};

// A darker copy of `base`: every channel scaled by the same factor, neither black nor base.
bool shaded(uint32_t v, uint32_t base) {
  if (v == base || v == 0 || v == 0xffffffff) return false;
  double f[3];
  for (int i = 0; i < 3; ++i) {
    double b = (base >> (8 * i)) & 0xff, x = (v >> (8 * i)) & 0xff;
    f[i] = b > 0 ? x / b : 0;
  }
  return f[0] > 0.2 && f[0] < 0.95 && std::fabs(f[0] - f[1]) < 0.08 && std::fabs(f[0] - f[2]) < 0.08;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(std::ceil(p * v.size())) - 1;
  return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  int count = 20;
  uint32_t colour = 0x3366cc;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--count") && i + 1 < argc) count = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--colour") && i + 1 < argc) colour = std::strtoul(argv[++i], nullptr, 16);
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr, "usage: capture_watch [--count N] [--colour RRGGBB] -- trigger args...\n");
    return 2;
  }
  char** trigger = argv + i + 1;

  Watch w{xcb_connect(nullptr, nullptr), nullptr, 0, 0};
  if (xcb_connection_has_error(w.c)) return std::fprintf(stderr, "no X display\n"), 1;
  w.s = xcb_setup_roots_iterator(xcb_get_setup(w.c)).data;
  // Away from the centre, where tools put their help text.
  w.px = static_cast<int16_t>(w.s->width_in_pixels * 3 / 4);
  w.py = static_cast<int16_t>(w.s->height_in_pixels / 4);
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(w.c, w.s->root, XCB_CW_EVENT_MASK, &mask);
  // The pointer in a corner: tools draw hints and magnifiers next to it.
  xcb_warp_pointer(w.c, XCB_NONE, w.s->root, 0, 0, 0, 0, 2, 2);
  const uint8_t escape = 9;  // the Escape keycode of the X server's default evdev keymap
  // Two root colours in turn, so that a stale picture of the previous capture never counts.
  const uint32_t colours[2] = {colour, ((colour & 0xff) << 16) | (colour & 0xff00) | ((colour >> 16) & 0xff)};

  std::vector<double> shown, mapped;
  int failures = 0;
  for (int round = 0; round < count; ++round) {
    colour = colours[round % 2];
    w.set_root(colour);
    auto settle = Clock::now();
    while (w.pixel() != colour && ms(Clock::now() - settle) < 3000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    w.mapped_event();
    auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, trigger[0], nullptr, nullptr, trigger, environ) != 0) return std::perror("spawn"), 1;
    std::optional<double> map_ms, pixel_ms;
    while (ms(Clock::now() - t0) < 5000) {
      if (!map_ms && w.mapped_event()) map_ms = ms(Clock::now() - t0);
      if (shaded(w.pixel(), colour)) {
        pixel_ms = ms(Clock::now() - t0);
        break;
      }
    }
    if (pixel_ms) {
      shown.push_back(*pixel_ms);
      if (map_ms) mapped.push_back(*map_ms);
      std::printf("round %d: mapped=%.1fms frozen-desktop-visible=%.1fms\n", round, map_ms.value_or(NAN), *pixel_ms);
    } else {
      ++failures;
      std::printf("round %d: no overlay within 5 s (pixel %06x)\n", round, w.pixel());
    }
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    w.key(escape);
    auto gone = Clock::now();
    while (w.pixel() != colour && ms(Clock::now() - gone) < 3000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int status = 0;
    waitpid(pid, &status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::printf("median_ms=%.1f p95_ms=%.1f map_median_ms=%.1f rounds=%zu failures=%d\n", percentile(shown, 0.5),
              percentile(shown, 0.95), percentile(mapped, 0.5), shown.size(), failures);
  xcb_disconnect(w.c);
  return shown.empty() ? 1 : 0;
}
