// Raw-body calls: a page POSTs the bytes to "vantrix-ipc://localhost/<name>" with its
// headers, because bulk pixels must not travel as JSON text. The name is a command's, or
// one of the shell's page operations that take bytes (a picture written to a file). The answer is the command's
// JSON result (status 200), its error text (422), or the not-found text (404). A big body
// comes in pieces (raw_upload.h): each piece but the one that completes it is answered 202
// with an empty body; a piece refused is answered with the refusal text, and its upload is
// gone.
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include <spdlog/spdlog.h>

#include "bridge/dispatcher.h"
#include "bridge/raw_body.h"
#include "shell/limited_read.h"
#include "shell/raw_upload.h"
#include "tasks/tasks.h"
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
                  {"Access-Control-Allow-Headers", "x-img-w, x-img-h, x-path, x-upload-id, x-upload-offset, x-upload-total, content-type"},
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

// One whole body at the raw transport's own cap may be open at a time; a page that stops half
// way loses its upload once it has been quiet for half a minute.
constexpr auto kUploadIdleLimit = std::chrono::seconds(30);

UploadStore& page_uploads() {
  static UploadStore store(UploadLimits{bridge::kMaxRawBodyBytes, kUploadIdleLimit});
  return store;
}

std::atomic<bool> g_sweep_planned{false};

// Drops what a page left half sent, even when no further piece comes to notice it. One
// sweep is planned at a time; it plans the next while uploads stay open.
void sweep_uploads_later() {
  if (g_sweep_planned.exchange(true)) return;
  deliver_on_main([] {
    g_timeout_add_seconds(
        static_cast<guint>(kUploadIdleLimit.count()) + 1,
        [](gpointer) -> gboolean {
          tasks::spawn_blocking([] {
            page_uploads().expire(UploadStore::Clock::now());
            g_sweep_planned = false;
            if (page_uploads().open_uploads() > 0) sweep_uploads_later();
          });
          return G_SOURCE_REMOVE;
        },
        nullptr);
  });
}

// A piece of a body sent in pieces: nullopt while bytes are missing (the piece is answered
// here), else the whole body.
std::optional<std::string> take_piece(const UploadPiece& piece, bridge::Call& call, std::string bytes,
                                      const std::shared_ptr<PendingRequest>& pending) {
  auto refuse = [&](int status, std::string text) {
    spdlog::warn("[桥接] {} 的分段上传被拒绝: {}", call.name, text);
    deliver_on_main([pending, status, text = std::move(text)] { pending->send(error_answer(status, text)); });
    return std::nullopt;
  };
  if (auto refused = check_raw(call)) return refuse(422, *refused);
  // Pages never share an upload, nor do two operations.
  const std::string key = call.window + "\n" + call.name + "\n" + piece.id;
  auto added = page_uploads().add(key, piece, call.headers, std::move(bytes), UploadStore::Clock::now());
  if (!added) return refuse(400, added.error());
  if (!*added) {
    sweep_uploads_later();
    deliver_on_main([pending] { pending->send({202, "text/plain", ""}); });
    return std::nullopt;
  }
  return std::move(**added);
}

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
  tasks::spawn_blocking([in, call = std::move(call), pending]() mutable {
    auto body = read_limited(in, bridge::kMaxRawBodyBytes);
    if (in) g_object_unref(in);
    if (body) {
      if (auto piece = upload_piece(call.headers)) {
        if (!*piece) {
          deliver_on_main([pending, text = piece->error()] { pending->send(error_answer(400, text)); });
          return;
        }
        auto whole = take_piece(**piece, call, std::move(*body), pending);
        if (!whole) return;
        *body = std::move(*whole);
      }
    }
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
