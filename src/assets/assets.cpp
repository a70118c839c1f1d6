/*
 * Serves the pages' files from a GLib resource bundle linked into the program. find registers the
 * bundle on first use, turns the path into a resource name under /app/, and returns a copy of the
 * bytes with a MIME type chosen by the file's ending.
 */
#include "assets/assets.h"

#include <gio/gio.h>

#include <mutex>

extern "C" void vantrix_pages_register_resource(void);

namespace assets {
namespace {

void register_once() {
  static std::once_flag once;
  // Threads that arrive during the first registration wait for it, so no lookup runs ahead of it.
  std::call_once(once, [] { vantrix_pages_register_resource(); });
}

bool ends_with(std::string_view s, std::string_view suffix) {
  // The size test comes first because the unsigned subtraction would wrap for a shorter string.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string mime_for(std::string_view path) {
  struct Entry {
    const char* ext;
    const char* mime;
  };
  static const Entry kTable[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
      {".jpg", "image/jpeg"}, {".gif", "image/gif"}, {".webp", "image/webp"}, {".ico", "image/x-icon"},
      {".woff2", "font/woff2"}, {".woff", "font/woff"}, {".ttf", "font/ttf"}, {".wasm", "application/wasm"},
  };
  // Endings are compared with their dot and in exact case: "a.mjs" does not match ".js", and
  // "A.PNG" gets the fallback type.
  for (const auto& e : kTable) {
    if (ends_with(path, e.ext)) return e.mime;
  }
  return "application/octet-stream";
}

std::optional<Asset> find(std::string_view path) {
  register_once();
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Resource paths are exact names; anything that tries to climb out is simply not found.
  if (path.find("..") != std::string_view::npos) return std::nullopt;
  // Leading slashes are gone by now, so "//index.html" becomes "/app/index.html".
  std::string key = "/app/" + std::string(path);
  GBytes* data = g_resources_lookup_data(key.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!data) return std::nullopt;
  gsize size = 0;
  const char* p = static_cast<const char*>(g_bytes_get_data(data, &size));
  // The bytes are copied before the reference is dropped, so the Asset does not depend on data.
  Asset a{std::string(p, size), mime_for(path)};
  g_bytes_unref(data);
  return a;
}

}  // namespace assets
