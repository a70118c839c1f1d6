// The longest stall of the main loop while a page saves a 3840×2160 capture through the
// shell's file write: with the picture as base64 inside the JSON message of a page
// operation, as one raw body of a call on the call scheme, and as raw bodies in pieces (what
// the pages send), at a few piece sizes. A timer on the main loop fires every millisecond;
// the widest gap between two of its firings while the save runs is the stall. Run through
// run.sh (private Xvfb and home).
//   save_stall_bench [rounds]
// Prints one line per round and "max_stall_ms idle=… json=… raw=… pieces256k=… …" (the worst
// of each; idle is the loop doing nothing for a second, what the machine itself costs). Each
// round also tells how the loop's thread spent the widest gap of idle and of the pages' way
// (its own processor time, and time asleep in the loop's poll, which with a timer due every
// millisecond is a thread woken late), and the most processor time it spent between two
// ticks; "max_loop_cpu_ms" is the worst of that: the loop's own work.
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/dispatcher.h"
#include "platform/folders.h"
#include "shell/page_ops.h"
#include "tasks/tasks.h"
#include "shell/web.h"

#include "bench/stall_meter.h"

namespace {

bench::StallMeter g_stall;

struct Js {
  bool done = false;
  std::string answer;
  std::string error;
};

// Runs an async function body in the page and spins the main loop until it settles.
bool run_js(WebKitWebView* view, const char* body, GVariant* args, Js& out, int limit_s) {
  out = Js{};
  webkit_web_view_call_async_javascript_function(
      view, body, -1, args, nullptr, nullptr, nullptr,
      [](GObject* obj, GAsyncResult* res, gpointer data) {
        auto* js = static_cast<Js*>(data);
        GError* err = nullptr;
        if (JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(obj), res, &err)) {
          char* s = jsc_value_to_string(v);
          js->answer = s ? s : "";
          g_free(s);
          g_object_unref(v);
        } else {
          js->error = err ? err->message : "failed";
          g_clear_error(&err);
        }
        js->done = true;
      },
      &out);
  const gint64 deadline = g_get_monotonic_time() + gint64{limit_s} * G_USEC_PER_SEC;
  while (!out.done && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  return out.done && out.error.empty();
}

// A desktop-like picture: a gradient, a few thousand coloured panes and lines of text.
constexpr const char* kMakePicture = R"JS(
const w = 3840, h = 2160;
const c = document.createElement('canvas');
c.width = w; c.height = h;
const g = c.getContext('2d');
const grad = g.createLinearGradient(0, 0, w, h);
grad.addColorStop(0, '#1d3557'); grad.addColorStop(1, '#e9c46a');
g.fillStyle = grad; g.fillRect(0, 0, w, h);
let seed = 7;
const rnd = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
for (let i = 0; i < 3000; i++) {
  g.fillStyle = `hsl(${Math.floor(rnd() * 360)},50%,${30 + Math.floor(rnd() * 50)}%)`;
  g.fillRect(rnd() * w, rnd() * h, 4 + rnd() * 300, 2 + rnd() * 40);
}
g.font = '14px sans-serif'; g.fillStyle = '#111';
for (let y = 20; y < h; y += 18) g.fillText('The quick brown fox jumps over the lazy dog 0123456789 '.repeat(8), 10 + (y % 37), y);
const blob = await new Promise((ok) => c.toBlob(ok, 'image/png'));
window.__png = new Uint8Array(await blob.arrayBuffer());
return window.__png.length;
)JS";

// The same picture as before: base64 text in the op's JSON arguments.
constexpr const char* kSaveAsJson = R"JS(
const b = window.__png;
let s = '';
for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
const base64 = btoa(s);
return await window.webkit.messageHandlers.vantrix.postMessage({ kind: 'op', op: 'fs.writeNewFile', args: { path, base64 } });
)JS";

// As the pages save now: the bytes as the body, the path in a header.
constexpr const char* kSaveRaw = R"JS(
const r = await fetch('vantrix-ipc://localhost/fs.writeNewFile',
                      { method: 'POST', headers: { 'x-path': encodeURIComponent(path) }, body: window.__png });
const text = await r.text();
if (!r.ok) throw new Error(text);
return text;
)JS";

// The piece size of the pages (RAW_PIECE_BYTES in pages/shared/bridge.ts).
constexpr int kPagePieceKiB = 256;

// As the pages save now: bodies past 256 KiB go as pieces of that size, each a request with
// the upload id, its offset and the whole length (pages/shared/bridge.ts); `piece` sets the
// size here, to find where the stall starts to grow.
constexpr const char* kSavePieces = R"JS(
const b = window.__png;
const id = 'bench-' + Math.random().toString(36).slice(2);
let text = '';
for (let o = 0; o < b.length; o += piece) {
  const r = await fetch('vantrix-ipc://localhost/fs.writeNewFile', { method: 'POST', body: b.subarray(o, Math.min(b.length, o + piece)),
      headers: { 'x-path': encodeURIComponent(path), 'x-upload-id': id, 'x-upload-offset': String(o), 'x-upload-total': String(b.length) } });
  text = await r.text();
  if (!r.ok) throw new Error(text);
}
return text;
)JS";

// One reading of the meter: the widest gap, the loop thread's own processor time within it, and
// the most processor time the thread spent between two ticks.
struct Stall {
  double ms = 0;
  double cpu_ms = 0;
  double polled_ms = 0;
  long blocks = 0;
  long preempts = 0;
  double busiest_ms = 0;
};

Stall reading() {
  return {g_stall.widest_ms(), g_stall.widest_cpu_ms(), g_stall.widest_polled_ms(), g_stall.widest_blocks,
          g_stall.widest_preempts, g_stall.busiest_ms()};
}

// The widest gap while the loop only idles for `ms`: what the machine itself costs. The loop
// sleeps in its poll between ticks, as it does while a save runs (a loop that spun instead
// would never be woken late, and would hide what the machine costs a sleeping one).
Stall idle_stall(int ms) {
  g_stall.reset();
  const gint64 end = g_get_monotonic_time() + gint64{ms} * 1000;
  while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
  return reading();
}

// The stall of one save; also checks that the file written holds the whole picture.
Stall save_once(WebKitWebView* view, const char* body, const std::string& path, long picture_bytes, int piece = 0) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "path", "s", path.c_str());
  if (piece) g_variant_dict_insert(&dict, "piece", "i", piece);
  Js js;
  g_stall.reset();
  if (!run_js(view, body, g_variant_dict_end(&dict), js, 120)) {
    std::fprintf(stderr, "save failed: %s\n", js.error.c_str());
    std::exit(1);
  }
  const Stall stall = reading();
  std::string written = js.answer;
  if (written.size() >= 2 && written.front() == '"') written = written.substr(1, written.size() - 2);
  GStatBuf st;
  if (g_stat(written.c_str(), &st) != 0 || st.st_size != picture_bytes) {
    std::fprintf(stderr, "the save wrote %s, not the whole picture\n", js.answer.c_str());
    std::exit(1);
  }
  g_remove(written.c_str());
  return stall;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  tasks::mark_main_thread();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  shell::web::init_context(false);
  shell::web::set_invoke_handler(bridge::dispatch);
  shell::web::set_op_handler(shell::run_page_op);
  shell::web::set_raw_op_handler(shell::run_raw_page_op);
  shell::web::set_raw_check(shell::check_raw_page_op);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  WebKitWebView* view = shell::web::create_view("main");
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  bool loaded = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer done) {
                     if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
                   }),
                   &loaded);
  webkit_web_view_load_uri(view, shell::web::page_uri("index.html").c_str());
  const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
  while (!loaded && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  if (!loaded) {
    std::fprintf(stderr, "the page did not load\n");
    return 1;
  }

  Js js;
  if (!run_js(view, kMakePicture, nullptr, js, 120)) {
    std::fprintf(stderr, "no picture: %s\n", js.error.c_str());
    return 1;
  }
  std::printf("picture: 3840x2160 PNG, %s bytes\n", js.answer.c_str());
  const long picture_bytes = std::atol(js.answer.c_str());

  // Saves go to the program's own data folder, which pages may write.
  auto data = platform::data_dir();
  if (!data) {
    std::fprintf(stderr, "no data folder: %s\n", data.error().c_str());
    return 1;
  }
  const std::string folder = (*data / "bench").string();
  g_mkdir_with_parents(folder.c_str(), 0700);
  g_stall.start(G_PRIORITY_HIGH);

  // The piece sizes tried besides the pages' own, to see where the stall grows; a
  // comma-separated list of KiB in SAVE_STALL_PIECES_KIB replaces them.
  std::vector<int> piece_kib = {64, 128, kPagePieceKiB, 1024, 4096};
  if (const char* list = std::getenv("SAVE_STALL_PIECES_KIB")) {
    piece_kib.clear();
    char** parts = g_strsplit(list, ",", -1);
    for (char** p = parts; *p; ++p) {
      if (int kib = std::atoi(*p); kib > 0) piece_kib.push_back(kib);
    }
    g_strfreev(parts);
  }
  std::vector<double> json, raw, idle, pieces, idle_busiest, pieces_busiest;
  for (int i = 0; i < rounds; ++i) {
    const Stall quiet = idle_stall(1000);
    idle.push_back(quiet.ms);
    idle_busiest.push_back(quiet.busiest_ms);
    json.push_back(save_once(view, kSaveAsJson, folder + "/json.png", picture_bytes).ms);
    raw.push_back(save_once(view, kSaveRaw, folder + "/raw.png", picture_bytes).ms);
    std::printf("round %d: idle_ms=%.1f json_ms=%.1f raw_ms=%.1f", i + 1, idle.back(), json.back(), raw.back());
    std::string own;
    for (int kib : piece_kib) {
      const Stall s = save_once(view, kSavePieces, folder + "/pieces.png", picture_bytes, kib * 1024);
      if (kib == kPagePieceKiB) {
        pieces.push_back(s.ms);
        pieces_busiest.push_back(s.busiest_ms);
        char line[320];
        std::snprintf(line, sizeof line,
                      " | widest gap cpu/in_poll ms, blocked/preempted: idle %.1f/%.1f %ld/%ld pieces%dk %.1f/%.1f %ld/%ld"
                      " | busiest cpu ms: idle %.1f pieces%dk %.1f",
                      quiet.cpu_ms, quiet.polled_ms, quiet.blocks, quiet.preempts, kib, s.cpu_ms, s.polled_ms, s.blocks,
                      s.preempts, quiet.busiest_ms, kib, s.busiest_ms);
        own = line;
      }
      std::printf(" pieces%dk_ms=%.1f", kib, s.ms);
    }
    std::printf("%s\n", own.c_str());
    std::fflush(stdout);
  }
  const double worst_json = *std::max_element(json.begin(), json.end());
  const double worst_raw = *std::max_element(raw.begin(), raw.end());
  const double worst_idle = *std::max_element(idle.begin(), idle.end());
  const double worst_pieces = pieces.empty() ? 0.0 : *std::max_element(pieces.begin(), pieces.end());
  std::printf("max_stall_ms idle=%.1f json=%.1f raw=%.1f pieces%dk=%.1f ratio_json_raw=%.1f pieces_to_idle=%.2f\n",
              worst_idle, worst_json, worst_raw, kPagePieceKiB, worst_pieces, worst_json / worst_raw,
              worst_pieces / worst_idle);
  if (!pieces_busiest.empty()) {
    std::printf("max_loop_cpu_ms idle=%.1f pieces%dk=%.1f\n",
                *std::max_element(idle_busiest.begin(), idle_busiest.end()), kPagePieceKiB,
                *std::max_element(pieces_busiest.begin(), pieces_busiest.end()));
  }
  gtk_widget_destroy(window);
  tasks::stop_pools(std::chrono::milliseconds(2000));
  return 0;
}
