// Background removal of a 1920×1080 selection through the command bridge, as a page sends
// it: the time from the call to its answer, the process's peak memory, and the widest gap of
// a 1 ms timer on the main loop while the request runs (the request must never hold the loop
// up). Uses a crafted model with a 320-pixel input, and the real u2netp when one is given.
//   ai_bench <onnxruntime library> [u2netp.onnx] [rounds]
// Prints the idle loop's widest gap, one line per request and, per model, "worst latency_ms=… max_stall_ms=…"; last
// "peak_rss_mb=…".
#include <glib.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/dispatcher.h"
#include "common/base64.h"
#include "cutout/catalogue.h"
#include "platform/png_encode.h"
#include "support/onnx_model.h"
#include "tasks/tasks.h"

#include "bench/stall_meter.h"

namespace fs = std::filesystem;

namespace {

bench::StallMeter g_stall;

// A desktop-like picture: gradients with a few hard-edged panes.
std::string selection_png_base64() {
  const uint32_t w = 1920, h = 1080;
  std::string px(size_t(w) * h * 3, '\0');
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const size_t i = (size_t(y) * w + x) * 3;
      const bool pane = (x / 240 + y / 180) % 3 == 0;
      px[i] = char(pane ? 230 : x * 255 / w);
      px[i + 1] = char(pane ? 40 : y * 255 / h);
      px[i + 2] = char((x ^ y) & 0xff);
    }
  }
  return base64::encode(*platform::encode_png(px, w, h, platform::PixelLayout::Rgb));
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

void run_model(const char* label, const std::string& request, int rounds) {
  double worst_latency = 0, worst_stall = 0;
  for (int r = 0; r < rounds; ++r) {
    std::atomic<bool> done{false};
    std::string outcome;
    g_stall.reset();
    const auto start = std::chrono::steady_clock::now();
    bridge::dispatch(bridge::Call{"ai_remove_bg", bridge::Json{{"pngBase64", request}}, {}, "annotator"},
                     [&](bridge::Reply reply) {
                       outcome = reply ? "ok" : reply.error();
                       done = true;
                     });
    while (!done) g_main_context_iteration(nullptr, TRUE);
    const double latency = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double stall = g_stall.widest_ms();
    worst_latency = std::max(worst_latency, latency);
    worst_stall = std::max(worst_stall, stall);
    std::printf("model=%s round=%d latency_ms=%.1f max_stall_ms=%.1f answer=%s\n", label, r + 1, latency, stall,
                outcome.substr(0, 60).c_str());
  }
  std::printf("model=%s worst latency_ms=%.1f max_stall_ms=%.1f\n", label, worst_latency, worst_stall);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ai_bench <libonnxruntime.so.1> [u2netp.onnx] [rounds]\n");
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  char tmpl[] = "/tmp/vantrix-ai-bench-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("VANTRIX_RESOURCES_DIR", (root / "resources").c_str(), 1);
  fs::create_directories(root / "resources" / "OCR");
  fs::create_symlink(fs::absolute(argv[1]), root / "resources" / "OCR" / "libonnxruntime.so.1");
  tasks::mark_main_thread();
  g_stall.start();

  // What the machine itself costs the loop: the widest gap over one idle second.
  g_stall.reset();
  for (const gint64 end = g_get_monotonic_time() + G_USEC_PER_SEC; g_get_monotonic_time() < end;) {
    g_main_context_iteration(nullptr, TRUE);
  }
  std::printf("idle max_stall_ms=%.1f\n", g_stall.widest_ms());

  const std::string request = selection_png_base64();
  std::printf("request_bytes=%zu idle_rss_mb=%.1f\n", request.size(), peak_rss_mb());

  using namespace onnx_model;
  Graph identity;
  identity.nodes.push_back({"Identity", {"input"}, {"out"}, {}});
  identity.inputs = {{"input", kFloat, {{1}, {3}, {320}, {320}}}};
  identity.outputs = {{"out", kFloat, {{1}, {3}, {320}, {320}}}};
  const fs::path model = root / "resources" / "cutout" / "u2netp.onnx";
  write(model, identity);
  if (auto s = cutout::set_model("u2netp")) {
    std::fprintf(stderr, "selecting the model failed: %s\n", s->c_str());
    return 1;
  }
  run_model("crafted-320", request, rounds);
  if (argc > 2 && fs::exists(argv[2])) {
    fs::remove(model);
    fs::copy_file(argv[2], model);
    run_model("u2netp", request, rounds);
  } else {
    std::printf("model=u2netp skipped (no file given)\n");
  }
  std::printf("peak_rss_mb=%.1f\n", peak_rss_mb());
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
