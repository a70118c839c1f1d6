// Element queries under the pointer against a GTK window of 200 buttons on the accessibility
// bus: latency of each query (median, p95) through the uia-worker, as the overlay page asks
// it (one question out at a time), and the longest stall of the main loop that handles the
// pointer meanwhile. Goals: median under 10 ms, no stall over 50 ms.
//   bench/ui_automation/run.sh <build-dir>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../stall_meter.h"
#include <spdlog/spdlog.h>

#include "platform/accessibility.h"
#include "ui_automation/worker.h"

extern char** environ;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kGrid = 200;
constexpr int kQueries = 400;
const geometry::Rect kWindow{0, 0, 900, 700};

pid_t start_window(const char* path) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::string grid = std::to_string(kGrid);
  char* argv[] = {const_cast<char*>(path), const_cast<char*>("--grid"), grid.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path, &fa, nullptr, argv, environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  FILE* out = fdopen(fds[0], "r");
  char line[64] = {};
  if (!out || !std::fgets(line, sizeof line, out)) pid = 0;
  if (out) std::fclose(out);
  return pid;
}

// The centre of grid button i (see the test window's layout).
geometry::Point button_centre(int i) { return {20 + (i % 16) * 52 + 25, 200 + (i / 16) * 36 + 17}; }

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(v.size() * p / 100.0));
  return v[std::min(rank == 0 ? 0 : rank - 1, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <vantrix_a11y_window>\n", argv[0]);
    return 2;
  }
  if (std::getenv("VANTRIX_BENCH_DEBUG")) spdlog::set_level(spdlog::level::trace);
  const pid_t window = start_window(argv[1]);
  if (window <= 0) return std::fprintf(stderr, "test window did not start\n"), 1;

  // Wait until the registry lists the window's program: a new capture each time, until the
  // known "Press" button is answered.
  ui_automation::start_worker([] { return platform::open_accessibility_tree(ui_automation::kCallLimit); });
  platform::WindowInfo info;
  info.pid = static_cast<uint32_t>(window);
  info.handle = 1;
  info.rect = kWindow;
  uint64_t capture = 0;
  for (const auto deadline = Clock::now() + 30s;;) {
    (void)ui_automation::send({{info}, ++capture, {160, 120}, true});
    auto r = ui_automation::query_element({capture, {160, 120}, {0, 0}});
    if (!r.rects.empty() && r.rects[0].width == 120 && r.rects[0].height == 40) break;
    if (Clock::now() > deadline) return std::fprintf(stderr, "the test window's button was never answered\n"), 1;
    std::this_thread::sleep_for(50ms);
  }
  // A fresh capture for the measured run.
  (void)ui_automation::send({{info}, ++capture, {160, 120}, true});

  // The main loop stands for the overlay's pointer handling; queries go out from a helper
  // thread one at a time, as the page's probe loop sends them.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  bench::StallMeter stall;
  stall.start();
  std::vector<double> ms;
  std::atomic<int> found{0};
  std::thread asker([&] {
    for (int i = 0; i < kQueries; ++i) {
      // The page asks at most once per frame of a moving pointer.
      std::this_thread::sleep_for(16ms);
      const auto p = button_centre(i % kGrid);
      const auto t0 = Clock::now();
      auto r = ui_automation::query_element({capture, p, {0, 0}});
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (r.rects.size() >= 2 && r.rects[0] == geometry::Rect{p.x - 25, p.y - 17, 50, 34}) ++found;
      else if (std::getenv("VANTRIX_BENCH_DEBUG")) std::printf("miss (%d,%d): %zu rects, first %dx%d at %d,%d\n", p.x, p.y, r.rects.size(), r.rects[0].width, r.rects[0].height, r.rects[0].x, r.rects[0].y);
    }
    g_idle_add(+[](gpointer l) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(l));
      return G_SOURCE_REMOVE;
    }, loop);
  });
  g_main_loop_run(loop);
  asker.join();

  const double median = percentile(ms, 50), p95 = percentile(ms, 95);
  const double worst = *std::max_element(ms.begin(), ms.end());
  std::printf("element queries: %d over %d buttons, %d answered the button itself\n", kQueries, kGrid, found.load());
  std::printf("latency median %.2f ms (goal 10 ms, ratio %.2f), p95 %.2f ms, worst %.2f ms\n", median, median / 10.0, p95,
              worst);
  std::printf("longest main-loop stall %.2f ms (goal 50 ms, ratio %.2f)\n", stall.widest_ms(), stall.widest_ms() / 50.0);
  kill(window, SIGTERM);
  waitpid(window, nullptr, 0);
  return found.load() == kQueries ? 0 : 1;
}
