// Times a screenshot tool from the outside: triggers it (a key pressed through XTest, or a
// command started), then watches the X server until a probe pixel shows the frozen desktop,
// then until the tool's interface shades it, then ends the capture with Escape and waits for
// the desktop to come back.
//
// The live desktop under the probe changes colour every 8 ms, through a palette of 100
// colours. A frozen picture shows, as it is or shaded, the colour the probe had when the tool
// grabbed the screen. The desktop counts as frozen once the probe stopped taking the watcher's
// newer colours for two periods while it shows a palette colour (this round's, as the steady
// probe tells); the time counted is the first look at which it stopped. A window mapped
// before it paints freezes the screen the same way for the user; what it shows afterwards is
// sorted below. A second probe, never repainted during the round, must show the round's root
// colour (two in turn), so that a picture left over from the last round does not count.
//
//   capture_watch --count N [--colour RRGGBB] [--gap-ms MS] [--over-window] --key F1
//   capture_watch --count N [--colour RRGGBB] [--gap-ms MS] [--over-window] -- trigger-program args...
// --gap-ms: the pause between the end of one capture and the next trigger (200 unless told;
// users take captures seconds apart). --over-window: the pointer rests over a window of the
// watcher's own in the middle of the screen, so that the tools select it and shade the rest
// of the desktop, probes included; else it rests in a corner of the bare desktop, where
// neither tool shades anything and only the frozen desktop is timed.
//
// Every look at the probe from the trigger until the tool's interface is up is sorted:
//   stale  the previous round's frozen picture (the steady probe shows that round's root
//          colour, as it is or shaded): a screenshot of the past on the screen;
//   white  a white probe (a page shown before it painted anything);
//   flash  any other colour of neither the live nor the frozen desktop.
// A round is "reframed" when the probe, frozen, later shows another palette colour: a window
// mapped before it painted (the screen's bits stood) and then painted its own grab.
// Prints one line per round (with how long each wrong picture stood) and at the end
// "median_ms=… p95_ms=… overlay_median_ms=… overlay_p95_ms=… map_median_ms=… flashes=…
// stale=… white=… rounds=… failures=…", each count a number of rounds; median_ms is trigger →
// frozen desktop, overlay_median_ms trigger → the frozen desktop shaded by the tool.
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
  int16_t px, py;  // the probe that changes colour
  int16_t sx, sy;  // the steady probe

  uint32_t pixel() { return pixel_at(px, py); }
  uint32_t pixel_at(int16_t x, int16_t y) {
    auto* r = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, x, y, 1, 1, ~0u), nullptr);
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
  // Only the few pixels around the probe take the new colour (where the root is uncovered):
  // repainting the whole root every poll would load the server the tools share.
  void set_probe(uint32_t rgb) {
    xcb_change_window_attributes(c, s->root, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c, 0, s->root, static_cast<int16_t>(px - 4), static_cast<int16_t>(py - 4), 9, 9);
  }
  // The keycode the server's keymap gives the keysym, or 0.
  uint8_t keycode_of(uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    uint8_t first = setup->min_keycode, n = static_cast<uint8_t>(setup->max_keycode - first + 1);
    auto* r = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, n), nullptr);
    if (!r) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    uint8_t found = 0;
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(r) && !found; ++i)
      if (syms[i] == keysym) found = static_cast<uint8_t>(first + i / r->keysyms_per_keycode);
    free(r);
    return found;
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

constexpr int kPalette = 100;
// Between two looks at a live desktop: polling without a pause would keep the one-threaded
// X server busy with the watcher's own requests, and the tool's requests (its grab among
// them) would wait behind them.
constexpr std::chrono::microseconds kPollPause{500};
constexpr double kPeriodMs = 8;

// Red full, green and blue on a 10 × 10 grid: a shaded copy of one palette colour is never
// another, and it still names the colour it came from.
uint32_t palette(int i) { return 0xff0000u | (40u + (i % 10) * 23u) << 8 | (40u + (i / 10) * 23u); }

// The palette colour a pixel shows, as it is or shaded; -1 for any other colour.
int palette_index(uint32_t v) {
  const double f = ((v >> 16) & 0xff) / 255.0;
  if (f < 0.2) return -1;
  const double g = ((((v >> 8) & 0xff) / f) - 40) / 23, b = (((v & 0xff) / f) - 40) / 23;
  const long ig = std::lround(g), ib = std::lround(b);
  if (ig < 0 || ig > 9 || ib < 0 || ib > 9 || std::fabs(g - ig) > 0.25 || std::fabs(b - ib) > 0.25) return -1;
  return static_cast<int>(ib * 10 + ig);
}

// White or nearly (a blank page, perhaps under a faint shade).
bool whitish(uint32_t v) {
  return v != 0xffffffff && ((v >> 16) & 0xff) >= 0xe0 && ((v >> 8) & 0xff) >= 0xe0 && (v & 0xff) >= 0xe0;
}

// Within a few levels of `base` in every channel (tools may blend their picture faintly).
bool near(uint32_t v, uint32_t base) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(static_cast<int>((v >> (8 * i)) & 0xff) - static_cast<int>((base >> (8 * i)) & 0xff)) > 4) return false;
  return true;
}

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

// `base` under a tool's shade: each channel a·base + b, the same a (below 1) and b for all
// three (a darker copy, or a blend with a grey), within a few levels.
bool shaded_by_blend(uint32_t v, uint32_t base) {
  if (near(v, base)) return false;
  double x[3], y[3], mx = 0, my = 0;
  for (int i = 0; i < 3; ++i) {
    x[i] = (base >> (8 * i)) & 0xff, y[i] = (v >> (8 * i)) & 0xff;
    mx += x[i] / 3, my += y[i] / 3;
  }
  double sxx = 0, sxy = 0;
  for (int i = 0; i < 3; ++i) sxx += (x[i] - mx) * (x[i] - mx), sxy += (x[i] - mx) * (y[i] - my);
  if (sxx < 1) return false;
  const double a = sxy / sxx, b = my - a * mx;
  if (a < 0.05 || a > 0.97) return false;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a * x[i] + b - y[i]) > 4) return false;
  return true;
}

// "F1" … "F12" as a keysym, or 0.
uint32_t function_keysym(const char* name) {
  int n = name[0] == 'F' ? std::atoi(name + 1) : 0;
  return n >= 1 && n <= 12 ? 0xffbe + n - 1 : 0;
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
  uint32_t trigger_key = 0;
  int gap_ms = 200;
  bool over_window = false;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--count") && i + 1 < argc) count = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--colour") && i + 1 < argc) colour = std::strtoul(argv[++i], nullptr, 16);
    else if (!std::strcmp(argv[i], "--key") && i + 1 < argc) trigger_key = function_keysym(argv[++i]);
    else if (!std::strcmp(argv[i], "--gap-ms") && i + 1 < argc) gap_ms = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--over-window")) over_window = true;
  }
  char** trigger = i + 1 < argc ? argv + i + 1 : nullptr;
  if (!trigger == !trigger_key) {
    std::fprintf(stderr, "usage: capture_watch [--count N] [--colour RRGGBB] [--gap-ms MS] [--over-window] (--key F1 | -- trigger args...)\n");
    return 2;
  }

  Watch w{xcb_connect(nullptr, nullptr), nullptr, 0, 0, 0, 0};
  if (xcb_connection_has_error(w.c)) return std::fprintf(stderr, "no X display\n"), 1;
  w.s = xcb_setup_roots_iterator(xcb_get_setup(w.c)).data;
  // Away from the centre, where tools put their help text.
  w.px = static_cast<int16_t>(w.s->width_in_pixels * 3 / 4);
  w.py = static_cast<int16_t>(w.s->height_in_pixels / 4);
  w.sx = static_cast<int16_t>(w.s->width_in_pixels / 4);
  w.sy = static_cast<int16_t>(w.s->height_in_pixels * 3 / 4);
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(w.c, w.s->root, XCB_CW_EVENT_MASK, &mask);
  int16_t pointer_x = 2, pointer_y = 2;  // a corner: tools draw hints and magnifiers next to it
  if (over_window) {
    const uint16_t ww = w.s->width_in_pixels / 3, wh = w.s->height_in_pixels / 3;
    const int16_t wx = static_cast<int16_t>(ww), wy = static_cast<int16_t>(wh);
    const xcb_window_t target = xcb_generate_id(w.c);
    const uint32_t grey = 0x808080;
    xcb_create_window(w.c, XCB_COPY_FROM_PARENT, target, w.s->root, wx, wy, ww, wh, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      w.s->root_visual, XCB_CW_BACK_PIXEL, &grey);
    static constexpr char kTitle[] = "capture_watch target";
    xcb_change_property(w.c, XCB_PROP_MODE_REPLACE, target, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof kTitle - 1,
                        kTitle);
    xcb_map_window(w.c, target);
    xcb_flush(w.c);
    auto mapped_at = Clock::now();
    while (!w.mapped_event() && ms(Clock::now() - mapped_at) < 3000)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pointer_x = static_cast<int16_t>(wx + ww / 2), pointer_y = static_cast<int16_t>(wy + wh / 2);
  }
  xcb_warp_pointer(w.c, XCB_NONE, w.s->root, 0, 0, 0, 0, pointer_x, pointer_y);
  const uint8_t escape = w.keycode_of(0xff1b);
  const uint8_t trigger_code = trigger_key ? w.keycode_of(trigger_key) : 0;
  if (!escape || (trigger_key && !trigger_code)) return std::fprintf(stderr, "key not in the keymap\n"), 1;
  // Two root colours in turn (green and blue swapped), for the steady probe.
  const uint32_t colours[2] = {colour, (colour & 0xff0000) | ((colour & 0xff) << 8) | ((colour >> 8) & 0xff)};
  if (palette_index(colour) >= 0 || palette_index(colours[1]) >= 0)
    return std::fprintf(stderr, "the root colour needs less red\n"), 2;

  // How long one kind of wrong picture stood in a round: from its first look to the frozen
  // desktop or to the next look at something else.
  struct Spell {
    double since = -1;  // when the current stretch began; -1: none
    double total = 0;
    bool seen = false;
    void look(bool now, double t) {
      if (now && since < 0) since = t;
      if (!now && since >= 0) total += t - since, since = -1;
      seen = seen || now;
    }
  };
  std::vector<double> shown, overlaid, mapped;
  int failures = 0, flashes = 0, stale_rounds = 0, white_rounds = 0;
  for (int round = 0; round < count; ++round) {
    colour = colours[round % 2];
    w.set_root(colour);
    auto settle = Clock::now();
    while (w.pixel_at(w.sx, w.sy) != colour && ms(Clock::now() - settle) < 3000)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    w.set_probe(palette(0));
    w.mapped_event();
    auto t0 = Clock::now();
    pid_t pid = 0;
    if (trigger_code) w.key(trigger_code);
    else if (posix_spawnp(&pid, trigger[0], nullptr, nullptr, trigger, environ) != 0) return std::perror("spawn"), 1;
    std::optional<double> map_ms, pixel_ms, overlay_ms;
    int last_live = 0;        // the last period whose colour the probe was seen to show
    double off_since = -1;    // the first look since then that did not show the live colour
    int frozen_index = -1;    // the palette colour of the frozen desktop, once seen
    const uint32_t previous = colours[(round + 1) % 2];
    bool flash = false, reframed = false;
    double flash_at = 0;      // the first flash: when, and what the probe showed
    uint32_t flash_colour = 0;
    auto flash_seen = [&](double t, uint32_t v) {
      if (!flash) flash_at = t, flash_colour = v;
      flash = true;
    };
    Spell stale, white;
    for (double t = 0; t < 5000 && !overlay_ms; t = ms(Clock::now() - t0)) {
      if (!map_ms && w.mapped_event()) map_ms = t;
      const int period = static_cast<int>(t / kPeriodMs);
      if (!pixel_ms) w.set_probe(palette(period % kPalette));
      const uint32_t v = w.pixel();
      if (!pixel_ms && near(v, palette(period % kPalette))) {
        last_live = period;
        off_since = -1;
        stale.look(false, t), white.look(false, t);
        std::this_thread::sleep_for(kPollPause);
        continue;
      }
      if (off_since < 0) off_since = t;
      const int shown_index = palette_index(v);
      const uint32_t steady = w.pixel_at(w.sx, w.sy);
      const bool is_white = shown_index < 0 && whitish(v);
      // The first round has no previous picture.
      const bool is_stale = round > 0 && shown_index >= 0 && (near(steady, previous) || shaded(steady, previous));
      const bool this_round = near(steady, colour) || shaded(steady, colour);
      stale.look(is_stale, t), white.look(is_white, t);
      // Once frozen, the tool's shade over the frozen colour is its interface, not a flash.
      if (pixel_ms && shaded_by_blend(v, palette(frozen_index))) {
        overlay_ms = t;
        continue;
      }
      if (shown_index < 0) {
        if (!is_white) flash_seen(t, v);
        continue;
      }
      if (!pixel_ms) {
        // Still the colour the watcher last painted, or the one it paints now: the probe may
        // only be slow to follow, until two newer periods have passed without it.
        const bool recent = shown_index == last_live % kPalette || shown_index == (last_live + 1) % kPalette;
        if (!this_round || (recent && period < last_live + 3)) continue;
        pixel_ms = off_since;
        frozen_index = shown_index;
        stale.look(false, t), white.look(false, t);
      }
      if (shown_index != frozen_index) {
        // The window mapped first (the screen's bits stood for a moment) and then painted its
        // own grab, a period or so apart: the picture the tool shows from now on.
        reframed = true;
        frozen_index = shown_index;
      }
      if (shaded(v, palette(frozen_index))) overlay_ms = t;
    }
    w.set_root(colour);
    if (pixel_ms) {
      shown.push_back(*pixel_ms);
      if (overlay_ms) overlaid.push_back(*overlay_ms);
      if (map_ms) mapped.push_back(*map_ms);
      flashes += flash;
      stale_rounds += stale.seen;
      white_rounds += white.seen;
      std::printf("round %d: mapped=%.1fms frozen-desktop-visible=%.1fms overlay-visible=%.1fms", round,
                  map_ms.value_or(NAN), *pixel_ms, overlay_ms.value_or(NAN));
      if (reframed) std::printf(" reframed");
      if (flash) std::printf(" flash (first at %.1fms: %06x)", flash_at, flash_colour);
      if (stale.seen) std::printf(" stale=%.1fms", stale.total);
      if (white.seen) std::printf(" white=%.1fms", white.total);
      std::printf("\n");
    } else {
      ++failures;
      stale_rounds += stale.seen;
      white_rounds += white.seen;
      std::printf("round %d: no overlay within 5 s (pixel %06x)\n", round, w.pixel());
    }
    std::fflush(stdout);
    if (!pixel_ms) {
      // A capture later than the limit still comes: it is ended here, or the next round would
      // take its picture for a stale one.
      auto late = Clock::now();
      while (w.pixel() == colour && ms(Clock::now() - late) < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    w.key(escape);
    auto gone = Clock::now();
    while (w.pixel() != colour && ms(Clock::now() - gone) < 3000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int status = 0;
    if (pid) waitpid(pid, &status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
  }
  std::printf(
      "median_ms=%.1f p95_ms=%.1f overlay_median_ms=%.1f overlay_p95_ms=%.1f map_median_ms=%.1f flashes=%d stale=%d "
      "white=%d rounds=%zu failures=%d\n",
      percentile(shown, 0.5), percentile(shown, 0.95), percentile(overlaid, 0.5), percentile(overlaid, 0.95),
      percentile(mapped, 0.5), flashes, stale_rounds, white_rounds, shown.size(), failures);
  xcb_disconnect(w.c);
  return shown.empty() ? 1 : 0;
}
