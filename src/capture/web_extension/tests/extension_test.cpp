// Loads the web-process extension into a real web view (under Xvfb) and hands a page a
// frame through a memory file, as the capture engine does.
#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

constexpr const char* kPage = R"(<!doctype html><script>
window.frames_seen = [];
window.__vantrixSharedBuffer = (buffer, description) => {
  window.frames_seen.push({ buffer, description: JSON.parse(description) });
};
window.report = (i) => {
  const f = window.frames_seen[i];
  if (!f) return 'none';
  const u = new Uint8Array(f.buffer);
  return JSON.stringify({ len: f.buffer.byteLength, first: [u[0], u[1], u[2], u[3]], id: f.description.captureId,
                          format: f.description.format });
};
</script>)";

// Runs the main loop until `done` or the limit.
bool spin_until(const std::function<bool()>& done, int limit_ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

std::string evaluate(WebKitWebView* view, const std::string& script) {
  struct State {
    bool done = false;
    std::string value;
  } st;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* obj, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<State*>(data);
        if (JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(obj), res, nullptr)) {
          char* text = jsc_value_to_string(v);
          s->value = text;
          g_free(text);
          g_object_unref(v);
        }
        s->done = true;
      },
      &st);
  spin_until([&] { return st.done; });
  return st.value;
}

class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display (scripts/with-xvfb.sh)";
    context = webkit_web_context_new();
    g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(+[](WebKitWebContext* c, gpointer) {
                       webkit_web_context_set_web_extensions_directory(c, VANTRIX_WEB_EXTENSIONS_DIR);
                     }),
                     nullptr);
    view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_html(view, kPage, "http://localhost/");
    ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(view); }));
    fd = memfd_create("test-frame", MFD_CLOEXEC);
    ASSERT_EQ(ftruncate(fd, bytes()), 0);
    mem = static_cast<uint8_t*>(mmap(nullptr, bytes(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ASSERT_NE(mem, MAP_FAILED);
  }
  void TearDown() override {
    if (mem && mem != MAP_FAILED) munmap(mem, bytes());
    if (fd >= 0) close(fd);
    if (window) gtk_widget_destroy(window);
    if (context) g_object_unref(context);
  }

  // Sends one message and answers the extension's reply.
  std::string request(const char* name, GVariant* params, bool with_fd) {
    GUnixFDList* fds = nullptr;
    if (with_fd) {
      fds = g_unix_fd_list_new();
      g_unix_fd_list_append(fds, fd, nullptr);
    }
    WebKitUserMessage* msg = webkit_user_message_new_with_fd_list(name, params, fds);
    if (fds) g_object_unref(fds);
    struct State {
      bool done = false;
      std::string reply;
    } st;
    webkit_web_view_send_message_to_page(
        view, msg, nullptr,
        [](GObject* obj, GAsyncResult* res, gpointer data) {
          auto* s = static_cast<State*>(data);
          if (WebKitUserMessage* r = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(obj), res, nullptr)) {
            s->reply = g_variant_get_string(webkit_user_message_get_parameters(r), nullptr);
            g_object_unref(r);
          }
          s->done = true;
        },
        &st);
    spin_until([&] { return st.done; });
    return st.reply;
  }
  std::string map_segment(uint64_t generation) {
    return request("vantrix-shared-segment", g_variant_new("(t)", static_cast<guint64>(generation)), true);
  }
  // A frame of the kept segment (generation > 0) or of its own descriptor (0).
  std::string send(uint64_t capture_id, uint64_t generation) {
    std::string description = "{\"byteLength\":" + std::to_string(bytes()) + ",\"captureId\":" + std::to_string(capture_id) +
                              ",\"format\":\"bgra8-top-down\",\"height\":" + std::to_string(height) +
                              ",\"stride\":" + std::to_string(width * 4) + ",\"width\":" + std::to_string(width) + "}";
    return request("vantrix-shared-frame", g_variant_new("(st)", description.c_str(), static_cast<guint64>(generation)),
                   generation == 0);
  }

  // The frame's size: 8 × 4 pixels unless a test sets another before SetUp.
  size_t width = 8, height = 4;
  size_t bytes() const { return width * height * 4; }
  WebKitWebContext* context = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  int fd = -1;
  uint8_t* mem = nullptr;
};

TEST_F(ExtensionTest, HandsThePageEachFrameOfTheKeptSegmentInCanvasOrder) {
  EXPECT_EQ(send(6, 1), "segment not mapped");
  ASSERT_EQ(map_segment(1), "ok");
  // The grab writes after the segment was mapped: the frame carries what is there then, as
  // red, green, blue and an opaque fourth byte.
  std::memcpy(mem, "\x11\x22\x33\x00", 4);
  ASSERT_EQ(send(7, 1), "ok");
  EXPECT_EQ(evaluate(view, "report(0)"), R"({"len":128,"first":[51,34,17,255],"id":7,"format":"rgba8-top-down"})");
  // The next grab writes into the same memory; the page's buffer is reused for it.
  std::memcpy(mem, "\x44\x55\x66\x00", 4);
  ASSERT_EQ(map_segment(1), "ok");
  ASSERT_EQ(send(8, 1), "ok");
  EXPECT_EQ(evaluate(view, "report(1)"), R"({"len":128,"first":[102,85,68,255],"id":8,"format":"rgba8-top-down"})");
  EXPECT_EQ(evaluate(view, "String(frames_seen[0].buffer === frames_seen[1].buffer)"), "true");
  // A write by the page stays in the page.
  evaluate(view, "new Uint8Array(frames_seen[1].buffer)[0] = 9; 1");
  EXPECT_EQ(mem[0], 0x44);
  // A one-off copy travels with its own descriptor.
  ASSERT_EQ(send(9, 0), "ok");
  EXPECT_EQ(evaluate(view, "report(2)"), R"({"len":128,"first":[102,85,68,255],"id":9,"format":"rgba8-top-down"})");
}

// An idle page hands its memory back: the extension lets go of its frame buffer, so the next
// frame comes in a buffer of its own and the one the page still holds is left as it was.
TEST_F(ExtensionTest, AfterThePageGivesBackMemoryTheNextFrameComesInAFreshBuffer) {
  ASSERT_EQ(map_segment(1), "ok");
  std::memcpy(mem, "\x11\x22\x33\x00", 4);
  ASSERT_EQ(send(1, 1), "ok");
  EXPECT_EQ(evaluate(view, "typeof __vantrixGiveBackMemory === 'function' ? String(__vantrixGiveBackMemory()) : 'none'"),
            "undefined");
  std::memcpy(mem, "\x44\x55\x66\x00", 4);
  ASSERT_EQ(send(2, 1), "ok");
  EXPECT_EQ(evaluate(view, "report(1)"), R"({"len":128,"first":[102,85,68,255],"id":2,"format":"rgba8-top-down"})");
  EXPECT_EQ(evaluate(view, "String(frames_seen[0].buffer === frames_seen[1].buffer)"), "false");
  EXPECT_EQ(evaluate(view, "report(0)"), R"({"len":128,"first":[51,34,17,255],"id":1,"format":"rgba8-top-down"})");
}

// A desktop-sized frame is turned into canvas order in several parts at once: every pixel,
// up to the last one, must come out right.
class LargeFrameTest : public ExtensionTest {
 protected:
  void SetUp() override {
    width = 3840, height = 2161;  // not a multiple of the parts
    ExtensionTest::SetUp();
  }
};

TEST_F(LargeFrameTest, EveryPixelArrivesInCanvasOrder) {
  ASSERT_EQ(map_segment(1), "ok");
  auto* px = reinterpret_cast<uint32_t*>(mem);
  for (uint32_t i = 0, n = static_cast<uint32_t>(bytes() / 4); i < n; ++i) px[i] = i & 0xffffff;  // 0x00RRGGBB: B, G, R, 0
  ASSERT_EQ(send(5, 1), "ok");
  EXPECT_EQ(evaluate(view, R"((() => {
    const u = new Uint32Array(frames_seen[0].buffer);
    let wrong = 0;
    for (let i = 0; i < u.length; i++) {
      const v = i & 0xffffff;  // red, green, blue, then 255, as bytes of a little-endian word
      if (u[i] !== ((0xff000000 | ((v & 0xff) << 16) | (v & 0xff00) | (v >>> 16)) >>> 0)) wrong++;
    }
    return `${u.length} ${wrong}`;
  })())"),
            std::to_string(bytes() / 4) + " 0");
}

TEST_F(ExtensionTest, RefusesAFrameNobodyReceives) {
  evaluate(view, "delete window.__vantrixSharedBuffer; 1");
  EXPECT_EQ(send(3, 0), "no page listener");
}

}  // namespace
