// Runs inside WebKit's web process. The capture engine sends a capture's pixels as a memory
// file descriptor; this module maps it and hands the overlay page an ArrayBuffer over that
// memory, so the page reads the grab where the X server wrote it, without a copy.
//
// Message "vantrix-shared-frame", parameters (description JSON, generation), one descriptor.
// The page receives globalThis.__vantrixSharedBuffer(buffer, description). A generation other
// than 0 names the program's persistent segment: its mapping is kept and reused while the
// generation stays the same. The private mapping keeps a page that writes into the buffer
// from touching the program's memory.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <atomic>
#include <string>

namespace {

struct Mapping {
  std::atomic<int> refs{1};
  void* data = nullptr;
  size_t size = 0;
  uint64_t generation = 0;
};

Mapping* g_current = nullptr;

void unref_mapping(void* p) {
  auto* m = static_cast<Mapping*>(p);
  if (m->refs.fetch_sub(1) == 1) {
    munmap(m->data, m->size);
    delete m;
  }
}

Mapping* map_fd(int fd, uint64_t generation, std::string& error) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size <= 0) {
    error = "fstat failed";
    return nullptr;
  }
  void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) {
    error = "mmap failed";
    return nullptr;
  }
  auto* m = new Mapping;
  m->data = data;
  m->size = static_cast<size_t>(st.st_size);
  m->generation = generation;
  return m;
}

// The mapping for this message: the kept one for its generation, else a new one.
Mapping* mapping_for(int fd, uint64_t generation, std::string& error) {
  if (generation != 0 && g_current && g_current->generation == generation) {
    g_current->refs.fetch_add(1);
    return g_current;
  }
  Mapping* m = map_fd(fd, generation, error);
  if (!m) return nullptr;
  if (generation != 0) {
    if (g_current) unref_mapping(g_current);
    g_current = m;
    m->refs.fetch_add(1);
  }
  return m;
}

size_t description_length(const char* description) {
  // {"byteLength":N,...}: the description always starts with the length.
  const char* key = "\"byteLength\":";
  const char* at = strstr(description, key);
  return at ? static_cast<size_t>(g_ascii_strtoull(at + strlen(key), nullptr, 10)) : 0;
}

std::string deliver(WebKitWebPage* page, WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(st)")) || !fds || g_unix_fd_list_get_length(fds) < 1)
    return "malformed message";
  const char* description = nullptr;
  guint64 generation = 0;
  g_variant_get(params, "(&st)", &description, &generation);
  int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return "no descriptor";
  std::string error;
  Mapping* m = mapping_for(fd, generation, error);
  close(fd);
  if (!m) return error;
  size_t length = description_length(description);
  if (length == 0 || length > m->size) {
    unref_mapping(m);
    return "description does not fit the memory";
  }
  auto* frame = static_cast<WebKitFrame*>(g_object_get_data(G_OBJECT(page), "vantrix-main-frame"));
  if (!frame) {
    unref_mapping(m);
    return "page not ready";
  }
  JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
  JSCValue* receiver = jsc_context_get_value(ctx, "__vantrixSharedBuffer");
  std::string result = "ok";
  if (jsc_value_is_function(receiver)) {
    JSCValue* buffer = jsc_value_new_array_buffer(ctx, m->data, length, unref_mapping, m);
    JSCValue* ret = jsc_value_function_call(receiver, JSC_TYPE_VALUE, buffer, G_TYPE_STRING, description, G_TYPE_NONE);
    if (JSCException* ex = jsc_context_get_exception(ctx)) {
      result = std::string("page listener failed: ") + jsc_exception_get_message(ex);
      jsc_context_clear_exception(ctx);
    }
    if (ret) g_object_unref(ret);
    g_object_unref(buffer);
  } else {
    unref_mapping(m);
    result = "no page listener";
  }
  g_object_unref(receiver);
  g_object_unref(ctx);
  return result;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), "vantrix-shared-frame") != 0) return FALSE;
  std::string result = deliver(page, message);
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new("vantrix-shared-frame", g_variant_new_string(result.c_str())));
  return TRUE;
}

void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_object_set_data_full(G_OBJECT(page), "vantrix-main-frame", g_object_ref(frame), g_object_unref);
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
