// The web context every window's view shares: where website data lives, the "app" scheme
// that serves the embedded pages, and the schemes other parts of the program serve.
#include <gio/gio.h>

#include <filesystem>
#include <map>
#include <mutex>

#include <spdlog/spdlog.h>

#include "assets/assets.h"
#include "platform/folders.h"
#include "platform/fs.h"
#include "shell/schemes.h"
#include "shell/web.h"

namespace shell {
namespace {

struct Registry {
  std::mutex mu;
  std::map<std::string, SchemeHandler> schemes;
  std::vector<std::string> extension_dirs;
};

Registry& registry() {
  static Registry r;
  return r;
}

WebKitWebContext* g_context = nullptr;
bool g_automation = false;

// Pages get only what they need: their own files, the program's schemes for pictures and
// calls, inline styles (the component library injects them) and nothing from elsewhere.
// WebAssembly may be compiled (the QR reader is one), which allows no string evaluation.
std::string content_security_policy() {
  std::string extra;
  {
    std::lock_guard lock(registry().mu);
    for (const auto& [name, _] : registry().schemes) extra += " " + name + ":";
  }
  return "default-src 'self' app:; script-src 'self' app: 'wasm-unsafe-eval'; style-src 'self' app: 'unsafe-inline'; "
         "img-src 'self' app: data: blob:" + extra + "; font-src 'self' app: data:; "
         "media-src 'self' app: blob:" + extra + "; connect-src 'self' app: " + web::kCallScheme + ":" + extra +
         "; object-src 'none'; base-uri 'none'; frame-src 'none'; form-action 'none'";
}

void serve_app(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = assets::find(path ? path : "");
  if (!asset) {
    spdlog::warn("[页面] 找不到内嵌页面文件: {}", path ? path : "");
    web::finish_request(request, 404, "text/plain; charset=utf-8", "not found", {});
    return;
  }
  web::finish_request(request, 200, asset->mime, std::move(asset->bytes), {{"Content-Security-Policy", content_security_policy()}});
}

void serve_registered(WebKitURISchemeRequest* request, gpointer) {
  std::string scheme = webkit_uri_scheme_request_get_scheme(request);
  SchemeHandler handler;
  {
    std::lock_guard lock(registry().mu);
    auto it = registry().schemes.find(scheme);
    if (it != registry().schemes.end()) handler = it->second;
  }
  SchemeRequest req;
  req.uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  req.path = path ? path : "";
  if (auto q = req.uri.find('?'); q != std::string::npos) req.query = req.uri.substr(q + 1);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  req.method = method ? method : "GET";
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) req.window = web::label_of(view);
  SchemeResponse res = handler ? handler(req) : SchemeResponse{404, "text/plain", "not found", {}};
  // The pages live on another origin ("app:"), so they may read these answers only when told.
  res.headers.emplace_back("Access-Control-Allow-Origin", web::kPageOrigin);
  web::finish_request(request, res.status, res.content_type, std::move(res.body), res.headers);
}

void register_with_context(const std::string& scheme) {
  webkit_web_context_register_uri_scheme(g_context, scheme.c_str(), serve_registered, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(g_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

// Cookies, local storage and caches of the pages are the user's alone, like the rest of the
// data folder; WebKit would make the folders it is handed with the usual 0755.
void private_website_folders(const std::filesystem::path& base) {
  for (const char* sub : {"data", "cache"}) {
    if (auto err = platform::create_dirs(base / sub, 0700)) spdlog::warn("[页面] 创建网页数据目录失败: {}", *err);
  }
  for (const auto& dir : {base, base / "data", base / "cache"}) {
    if (auto err = platform::restrict_to_owner(dir)) spdlog::warn("[页面] 收紧网页数据目录权限失败: {}", *err);
  }
}

void on_initialize_extensions(WebKitWebContext* context, gpointer) {
  std::lock_guard lock(registry().mu);
  for (const auto& dir : registry().extension_dirs) webkit_web_context_set_web_extensions_directory(context, dir.c_str());
}

}  // namespace

void register_scheme(const std::string& scheme, SchemeHandler handler) {
  {
    std::lock_guard lock(registry().mu);
    registry().schemes[scheme] = std::move(handler);
  }
  if (g_context) register_with_context(scheme);
}

void use_web_extensions(const std::string& directory) {
  std::lock_guard lock(registry().mu);
  registry().extension_dirs.push_back(directory);
}

namespace web {

void init_context(bool automation_allowed) {
  if (g_context) return;
  g_automation = automation_allowed;
  std::string base;
  if (auto data = platform::data_dir()) base = (*data / "webview").string();
  if (!base.empty()) private_website_folders(base);
  WebKitWebsiteDataManager* data_manager =
      base.empty() ? webkit_website_data_manager_new_ephemeral()
                   : webkit_website_data_manager_new("base-data-directory", (base + "/data").c_str(),
                                                     "base-cache-directory", (base + "/cache").c_str(), nullptr);
  g_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  g_signal_connect(g_context, "initialize-web-extensions", G_CALLBACK(on_initialize_extensions), nullptr);

  webkit_web_context_register_uri_scheme(g_context, "app", serve_app, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(g_context, kCallScheme, serve_call_scheme, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(g_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  // Module scripts are fetched in CORS mode, also from their own origin.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  webkit_security_manager_register_uri_scheme_as_secure(security, kCallScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kCallScheme);
  std::vector<std::string> names;
  {
    std::lock_guard lock(registry().mu);
    for (const auto& [name, _] : registry().schemes) names.push_back(name);
  }
  for (const auto& n : names) register_with_context(n);
  webkit_web_context_set_automation_allowed(g_context, automation_allowed);
}

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type, std::string body,
                    const std::vector<std::pair<std::string, std::string>>& headers) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [k, v] : headers) soup_message_headers_append(h, k.c_str(), v.c_str());
  // Once headers are given, the web process reads the type from them only: WebAssembly is
  // compiled as it streams in only when it is declared as such.
  soup_message_headers_replace(h, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, h);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

WebKitWebContext* context() { return g_context; }
bool automation_allowed() { return g_automation; }
std::string page_uri(const std::string& page) { return std::string(kPageOrigin) + "/" + page; }

}  // namespace web
}  // namespace shell
