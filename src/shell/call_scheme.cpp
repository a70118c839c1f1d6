// Raw-body calls: a page POSTs the bytes to "vantrix-ipc://localhost/<name>" with its
// headers, because bulk pixels must not travel as JSON text. The name is a command's, or
// one of the shell's page operations that take bytes (a picture written to a file). The answer is the command's
// JSON result (status 200), its error text (422), or the not-found text (404).
#include <gio/gio.h>

#include <memory>

#include <spdlog/spdlog.h>

#include "bridge/dispatcher.h"
#include "bridge/raw_body.h"
#include "shell/limited_read.h"
#include "shell/tasks.h"
#include "shell/web.h"

namespace shell::web {
namespace {

struct Answer {
  int status;
  std::string content_type;
  std::string body;
};

void respond(WebKitURISchemeRequest* request, Answer a) {
  finish_request(request, a.status, a.content_type, std::move(a.body),
                 {{"Access-Control-Allow-Origin", kPageOrigin},
                  {"Access-Control-Allow-Methods", "POST"},
                  {"Access-Control-Allow-Headers", "x-img-w, x-img-h, content-type"},
                  {"Cache-Control", "no-store"}});
}

Answer error_answer(int status, const std::string& text) { return {status, "text/plain; charset=utf-8", text}; }

// Holds the request until the command answers; a command that never answers still ends it.
class PendingRequest {
 public:
  explicit PendingRequest(WebKitURISchemeRequest* r) : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
  ~PendingRequest() {
    auto* r = request_;
    bool answered = answered_;
    deliver_on_main([r, answered] {
      if (!answered) respond(r, error_answer(500, "命令未应答"));
      g_object_unref(r);
    });
  }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  void send(Answer a) {
    if (answered_) return;
    answered_ = true;
    respond(request_, std::move(a));
  }

 private:
  WebKitURISchemeRequest* request_;
  bool answered_ = false;
};

}  // namespace

void serve_call_scheme(WebKitURISchemeRequest* request, gpointer) {
  const char* method_c = webkit_uri_scheme_request_get_http_method(request);
  std::string method = method_c ? method_c : "";
  if (method == "OPTIONS") {
    respond(request, {204, "text/plain", ""});
    return;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  std::string label = view ? label_of(view) : "";
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  if (label.empty() || !page || std::string_view(page).rfind(std::string(kPageOrigin) + "/", 0) != 0) {
    respond(request, error_answer(403, "页面不属于本程序，拒绝调用"));
    return;
  }
  if (method != "POST") {
    respond(request, error_answer(405, "只接受 POST"));
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  char* name_c = g_uri_unescape_string(path && *path == '/' ? path + 1 : (path ? path : ""), nullptr);
  std::string name = name_c ? name_c : "";
  g_free(name_c);

  bridge::Call call{name, bridge::RawBytes{}, {}, label};
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* k, const char* v, gpointer out) {
          static_cast<bridge::Call*>(out)->headers.emplace_back(k, v);
        },
        &call);
  }
  auto pending = std::make_shared<PendingRequest>(request);
  // A picture's bytes are tens of megabytes: they are gathered on the blocking pool, so the
  // main loop keeps drawing meanwhile. The call itself is routed from the main thread, as
  // commands expect.
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  spawn_blocking([in, call = std::move(call), pending]() mutable {
    auto body = read_limited(in, bridge::kMaxRawBodyBytes);
    if (in) g_object_unref(in);
    deliver_on_main([body = std::move(body), call = std::move(call), pending]() mutable {
      if (!body) {
        spdlog::warn("[桥接] {} 的请求体被拒绝: {}", call.name, body.error());
        pending->send(error_answer(413, body.error()));
        return;
      }
      std::get<bridge::RawBytes>(call.body).bytes = std::move(*body);
      auto reply = [pending](bridge::Reply r) {
        Answer a;
        if (!r) {
          a = error_answer(422, r.error());
        } else if (auto text = bridge::encode_result(*r)) {
          a = {200, "application/json", std::move(*text)};
        } else {
          a = error_answer(422, text.error());
        }
        deliver_on_main([pending, a = std::move(a)]() mutable { pending->send(std::move(a)); });
      };
      const std::string name = call.name;
      if (!invoke_raw(std::move(call), reply)) pending->send(error_answer(404, bridge::not_found_text(name)));
    });
  });
}

}  // namespace shell::web
