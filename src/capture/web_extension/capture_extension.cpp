// Runs inside WebKit's web process. The capture engine's pixels reach the overlay page here:
//
// "vantrix-shared-segment" (generation; one descriptor), sent before a grab: maps the
//   program's persistent pixel segment and keeps the mapping while the generation stays.
// "vantrix-shared-frame" (description JSON, generation; a descriptor only for a one-off
//   copy, generation 0), sent once the pixels are in place: hands the page
//   globalThis.__vantrixSharedBuffer(buffer, description).
// globalThis.__vantrixGiveBackMemory(), called by the page when it is idle (give_back_memory).
//
// The page gets an ArrayBuffer of its own heap holding the frame: the web process may not
// wrap foreign memory in an ArrayBuffer (its typed-array heap is caged), so this is the one
// copy, inside the page's process, with no transfer through a socket. The copy turns the
// pixels into canvas order (description format "rgba8-top-down") so that the page draws them
// as they are. Nothing the page does reaches the program's memory.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <JavaScriptCore/JSBase.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Mapping {
  void* data = nullptr;
  size_t size = 0;
  uint64_t generation = 0;
};

Mapping g_kept;  // the persistent segment's mapping

void unmap(Mapping& m) {
  if (m.data) munmap(m.data, m.size);
  m = Mapping{};
}

bool map_fd(int fd, uint64_t generation, Mapping& out, std::string& error) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size <= 0) return error = "fstat failed", false;
  void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return error = "mmap failed", false;
  out = Mapping{data, static_cast<size_t>(st.st_size), generation};
  return true;
}

size_t description_length(const char* description) {
  // {"byteLength":N,...}: the description always starts with the length.
  const char* key = "\"byteLength\":";
  const char* at = strstr(description, key);
  return at ? static_cast<size_t>(g_ascii_strtoull(at + strlen(key), nullptr, 10)) : 0;
}

// bgra → rgba with an opaque fourth byte: canvas pixels, so the page draws without a pass of
// its own (the X server leaves the fourth byte undefined).
void to_canvas_order_part(const uint32_t* src, uint32_t* dst, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = src[i];
    dst[i] = 0xff000000u | ((v & 0xffu) << 16) | (v & 0xff00u) | ((v >> 16) & 0xffu);
  }
}

// On a few threads for a large frame: the page's main thread waits for the copy, which on
// one core takes about 8 ms for 3840 × 2160 pixels. Without a thread, the rest is done here.
void to_canvas_order(const uint32_t* src, uint32_t* dst, size_t n) {
  constexpr size_t kPixelsPerPart = size_t{1} << 20;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t parts = std::clamp<size_t>(n / kPixelsPerPart, 1, std::min<size_t>(4, cores));
  const size_t chunk = n / parts;
  std::vector<std::thread> helpers;
  size_t next = chunk;  // the first part stays on this thread
  for (size_t p = 1; p < parts; ++p) {
    const size_t count = p + 1 == parts ? n - next : chunk;
    try {
      helpers.emplace_back(to_canvas_order_part, src + next, dst + next, count);
    } catch (const std::system_error&) {
      break;
    }
    next += count;
  }
  to_canvas_order_part(src, dst, chunk);
  if (next < n) to_canvas_order_part(src + next, dst + next, n - next);
  for (auto& t : helpers) t.join();
}

// The page's frame buffer, reused from capture to capture: fresh memory for every frame
// would cost a page fault per 4 KiB on the way in, the largest share of a capture's time.
JSCValue* g_page_buffer = nullptr;

// The page calls this once it has given back its own desktop-sized buffers (after its warm-up,
// and when captures have stopped for as long as it keeps its texture): the frame buffer goes,
// and so do the freed blocks that the page's paints left in the heap. Each paint of a capture
// takes and frees desktop-sized buffers, which the allocator would otherwise keep for good.
// The script engine collects at once as well: the frame buffer and the page's last frames are
// its garbage now, and an idle page allocates nothing that would start a collection. The
// engine's synchronous collection is not part of its public interface, so it is looked up and
// skipped where a build of the engine lacks it.
void give_back_memory(WebKitWebPage* page) {
  g_clear_object(&g_page_buffer);
  using Collect = void (*)(JSContextRef);
  static const auto collect = reinterpret_cast<Collect>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
  auto* frame = static_cast<WebKitFrame*>(g_object_get_data(G_OBJECT(page), "vantrix-main-frame"));
  if (collect && frame) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    collect(webkit_frame_get_javascript_global_context(frame));
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  malloc_trim(0);
}

// An ArrayBuffer of the page's heap holding `length` bytes of `from` as canvas pixels, or null.
JSCValue* page_buffer(JSCContext* ctx, const void* from, size_t length) {
  gsize size = 0;
  void* data = nullptr;
  if (g_page_buffer) {
    JSCContext* owner = jsc_value_get_context(g_page_buffer);
    data = owner == ctx ? jsc_value_array_buffer_get_data(g_page_buffer, &size) : nullptr;
    if (!data || size != length) {
      g_clear_object(&g_page_buffer);
      data = nullptr;
    }
  }
  if (!g_page_buffer) {
    JSCValue* ctor = jsc_context_evaluate(ctx, "ArrayBuffer", -1);
    JSCValue* buffer = jsc_value_constructor_call(ctor, G_TYPE_DOUBLE, static_cast<double>(length), G_TYPE_NONE);
    g_object_unref(ctor);
    data = buffer && jsc_value_is_array_buffer(buffer) ? jsc_value_array_buffer_get_data(buffer, &size) : nullptr;
    if (!data || size != length) {
      if (buffer) g_object_unref(buffer);
      jsc_context_clear_exception(ctx);
      return nullptr;
    }
    g_page_buffer = buffer;
  }
  to_canvas_order(static_cast<const uint32_t*>(from), static_cast<uint32_t*>(data), length / 4);
  return JSC_VALUE(g_object_ref(g_page_buffer));
}

// Maps the descriptor of the message as the kept segment of `generation`, or once (0).
bool take_mapping(WebKitUserMessage* message, uint64_t generation, Mapping& once, std::string& error) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!fds || g_unix_fd_list_get_length(fds) < 1) return error = "no descriptor", false;
  int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return error = "no descriptor", false;
  Mapping fresh;
  bool ok = map_fd(fd, generation, fresh, error);
  close(fd);
  if (!ok) return false;
  if (generation == 0) {
    once = fresh;
  } else {
    unmap(g_kept);
    g_kept = fresh;
  }
  return true;
}

std::string map_segment(WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(t)"))) return "malformed message";
  guint64 generation = 0;
  g_variant_get(params, "(t)", &generation);
  if (generation == 0) return "malformed message";
  if (g_kept.generation == generation) return "ok";
  Mapping unused;
  std::string error;
  return take_mapping(message, generation, unused, error) ? "ok" : error;
}

std::string deliver(WebKitWebPage* page, WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(st)"))) return "malformed message";
  const char* description = nullptr;
  guint64 generation = 0;
  g_variant_get(params, "(&st)", &description, &generation);
  Mapping once;
  Mapping* m = &once;
  std::string error;
  if (generation == 0) {
    if (!take_mapping(message, 0, once, error)) return error;
  } else if (g_kept.generation == generation) {
    m = &g_kept;
  } else {
    return "segment not mapped";
  }
  std::string result = "ok";
  size_t length = description_length(description);
  auto* frame = static_cast<WebKitFrame*>(g_object_get_data(G_OBJECT(page), "vantrix-main-frame"));
  if (length == 0 || length > m->size) {
    result = "description does not fit the memory";
  } else if (!frame) {
    result = "page not ready";
  } else {
    JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
    JSCValue* receiver = jsc_context_get_value(ctx, "__vantrixSharedBuffer");
    if (!jsc_value_is_function(receiver)) {
      result = "no page listener";
    } else if (JSCValue* buffer = page_buffer(ctx, m->data, length)) {
      std::string rgba = description;
      if (auto at = rgba.find("bgra8-top-down"); at != std::string::npos) rgba.replace(at, 4, "rgba");
      JSCValue* ret = jsc_value_function_call(receiver, JSC_TYPE_VALUE, buffer, G_TYPE_STRING, rgba.c_str(), G_TYPE_NONE);
      if (JSCException* ex = jsc_context_get_exception(ctx)) {
        result = std::string("page listener failed: ") + jsc_exception_get_message(ex);
        jsc_context_clear_exception(ctx);
      }
      if (ret) g_object_unref(ret);
      g_object_unref(buffer);
    } else {
      result = "no page memory for the frame";
    }
    g_object_unref(receiver);
    g_object_unref(ctx);
  }
  unmap(once);
  return result;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  std::string result;
  if (g_strcmp0(name, "vantrix-shared-segment") == 0) {
    result = map_segment(message);
  } else if (g_strcmp0(name, "vantrix-shared-frame") == 0) {
    result = deliver(page, message);
  } else {
    return FALSE;
  }
  webkit_user_message_send_reply(message, webkit_user_message_new(name, g_variant_new_string(result.c_str())));
  return TRUE;
}

void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_object_set_data_full(G_OBJECT(page), "vantrix-main-frame", g_object_ref(frame), g_object_unref);
  JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
  JSCValue* give_back = jsc_value_new_function(ctx, "__vantrixGiveBackMemory", G_CALLBACK(give_back_memory), page,
                                               nullptr, G_TYPE_NONE, 0);
  jsc_context_set_value(ctx, "__vantrixGiveBackMemory", give_back);
  g_object_unref(give_back);
  g_object_unref(ctx);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
