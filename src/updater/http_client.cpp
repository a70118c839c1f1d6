/*
 * Carries out the updater's HTTPS GETs on libcurl, either collecting a bounded body in memory or
 * handing it to a handler piece by piece. Settings first become a plain HttpClient value; each
 * request opens a fresh easy handle from it, adds its callbacks and runs the transfer on the
 * calling thread. A callback cannot pass an error text through libcurl, so it leaves its reason in
 * a Sink or Stream and aborts, and the request function prefers that reason to the curl code.
 */
#include "updater/http_client.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "common/unicode_space.h"
#include "settings/secrets.h"
#include "settings/settings_file.h"
#include "updater/build_config.h"
#include "updater/version.h"

namespace updater {
namespace {

// curl_global_init is not thread-safe in every libcurl build, so concurrent first requests must go
// through one guarded call.
void init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string test_ca_file() {
#if VANTRIX_UPDATER_TEST_OVERRIDES
  if (const char* v = std::getenv("VANTRIX_TEST_UPDATE_CA")) return v;
#endif
  return {};
}

struct Sink {
  std::string body;
  size_t limit = 0;
  bool too_large = false;
};

// libcurl takes a return value other than the offered byte count as a failure, so returning 0 ends
// the transfer. The check precedes the append, so body never exceeds limit: with limit 10 and 8
// bytes held, a piece of 3 gives 11 and is refused whole, while a piece of 2 fits exactly.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->body.size() + n > sink->limit) {
    sink->too_large = true;
    return 0;
  }
  sink->body.append(data, n);
  return n;
}

// Accepts tab and space to tilde; one control or non-ASCII byte rejects the whole value, and an
// empty value passes.
bool visible_header_value(const std::string& v) {
  for (char c : v) {
    if (!(c == '\t' || (c >= ' ' && c <= '~'))) return false;
  }
  return true;
}

}  // namespace

// A type other than "none" or "manual", and a manual entry with a blank host or port 0, leave the
// default Proxy::System in place instead of failing.
Result<HttpClient> http_client_from(const settings::Settings& s, bool long_form) {
  init_once();
  HttpClient c;
  c.user_agent = fmt::format("Vantrix/{}", kRunningVersion);
  c.connect_timeout_s = 30;
  c.request_timeout_s = long_form ? 3600 : 60;
  c.ca_file = test_ca_file();
  if (s.update_proxy_type == "none") {
    c.proxy = HttpClient::Proxy::None;
  } else if (s.update_proxy_type == "manual") {
    const std::string host(unicode_space::trim(s.update_proxy_host));
    if (!host.empty() && s.update_proxy_port != 0) {
      const std::string url = fmt::format("http://{}:{}", host, s.update_proxy_port);
      std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
      if (!parsed) return Error{"创建 HTTP 客户端失败: curl_url"};
      if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
        return Error{fmt::format("代理地址无效: {}", curl_url_strerror(rc))};
      }
      c.proxy = HttpClient::Proxy::Manual;
      c.proxy_url = url;
      if (s.update_proxy_needs_auth && !s.update_proxy_user.empty()) {
        // A password that stayed sealed (its key could not be read) must not be sent as if
        // it were the password.
        if (settings::is_sealed(s.update_proxy_pass)) return Error{"创建 HTTP 客户端失败: 代理密码无法解密"};
        c.proxy_credentials = true;
        c.proxy_user = s.update_proxy_user;
        c.proxy_pass = s.update_proxy_pass;
      }
    }
  }
  return c;
}

Result<HttpClient> http_client(bool long_form) { return http_client_from(settings::load_settings(), long_form); }

namespace {

using CurlHandle = std::unique_ptr<CURL, void (*)(CURL*)>;
using HeaderList = std::unique_ptr<curl_slist, void (*)(curl_slist*)>;

// The options every request of the updater shares: its agent, time-outs, HTTPS only,
// certificate and host checks, the proxy preference.
Status prepare(CURL* c, const HttpClient& client, const std::string& url, const std::vector<std::string>& headers,
               HeaderList& list) {
  for (const std::string& line : headers) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) return std::string("out of memory");
    (void)list.release();
    // After the first line the returned head is the same pointer the list already held. It must be
    // released before this reset, because unique_ptr would otherwise free the very list it is
    // about to keep.
    list.reset(next);
  }
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, client.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, client.connect_timeout_s);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, client.request_timeout_s);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects have their own protocol list: an https address that redirects to plain http ends in
  // an error instead of being followed.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!client.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, client.ca_file.c_str());
  if (list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  switch (client.proxy) {
    case HttpClient::Proxy::System: break;  // the proxy variables of the environment
    // An empty string switches proxies off, including those from the environment; leaving the
    // option unset would let the variables apply.
    case HttpClient::Proxy::None: curl_easy_setopt(c, CURLOPT_PROXY, ""); break;
    case HttpClient::Proxy::Manual:
      curl_easy_setopt(c, CURLOPT_PROXY, client.proxy_url.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
      // The empty list overrides a no_proxy variable, so the user's proxy is used even for a host
      // the environment exempts.
      curl_easy_setopt(c, CURLOPT_NOPROXY, "");
      if (client.proxy_credentials) {
        curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, client.proxy_user.c_str());
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, client.proxy_pass.c_str());
      }
      break;
  }
  return std::nullopt;
}

std::string curl_error(CURLcode rc, const char* detail) {
  return fmt::format("{}{}{}", curl_easy_strerror(rc), detail[0] ? ": " : "", detail);
}

// State shared by the two callbacks of one streamed transfer. The pointers are borrowed and must
// outlive curl_easy_perform; stopped holds the text that ended the transfer, from the handler or
// from a cancel.
struct Stream {
  CURL* curl = nullptr;
  const StreamHandler* handler = nullptr;
  const std::string* cancel_text = nullptr;
  bool status_seen = false;
  std::optional<std::string> stopped;

  // Reports the status once. Bodies of followed redirects do not reach the write callback, so the
  // code read here is the final answer's. False means the handler refused it and the transfer must
  // be aborted.
  bool announce() {
    if (status_seen) return true;
    status_seen = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (handler->on_status) stopped = handler->on_status(status);
    return !stopped;
  }
};

// The status goes first, so a handler can refuse a 404 page before any of it is taken as file
// data. The piece is valid only during the call.
size_t on_stream_body(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<Stream*>(user);
  const size_t n = size * count;
  if (!s->announce()) return 0;
  if (s->handler->on_data) s->stopped = s->handler->on_data(std::string_view(data, n));
  return s->stopped ? 0 : n;
}

// libcurl calls this about once a second even when no bytes move, which is how a cancel gets
// through a stalled transfer. A non-zero return aborts it.
int on_stream_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* s = static_cast<Stream*>(user);
  if (s->handler->cancelled && s->handler->cancelled()) {
    s->stopped = *s->cancel_text;
    return 1;
  }
  return 0;
}

// A handle set up for `url` with the client's settings; the header list lives as long as it.
struct Request {
  CurlHandle handle{nullptr, curl_easy_cleanup};
  HeaderList headers{nullptr, curl_slist_free_all};
};

Result<Request> open_request(const HttpClient& client, const std::string& url, const std::vector<std::string>& headers) {
  init_once();
  Request r;
  r.handle.reset(curl_easy_init());
  if (!r.handle) return Error{"curl_easy_init failed"};
  if (auto err = prepare(r.handle.get(), client, url, headers, r.headers)) return Error{*err};
  return r;
}

}  // namespace

HttpOutcome http_get(const HttpClient& client, const std::string& url, const std::vector<std::string>& headers,
                     size_t max_body) {
  HttpOutcome out;
  auto request = open_request(client, url, headers);
  if (!request) {
    out.error = request.error();
    return out;
  }
  CURL* c = request->handle.get();
  Sink sink;
  sink.limit = max_body;
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  char detail[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  const CURLcode rc = curl_easy_perform(c);
  // Tested before rc, because the refusal in on_body shows up in rc only as a general write error.
  if (sink.too_large) {
    out.error = fmt::format("响应超过 {} 字节", max_body);
    return out;
  }
  if (rc != CURLE_OK) {
    out.error = curl_error(rc, detail);
    curl_off_t connected_us = 0;
    curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected_us);
    // A time-out counts as unreachable only when connected_us is 0, meaning no connection was
    // made; a value above 0 means a server was reached and then was too slow. TLS failures are
    // left out, so they do not permit an older answer.
    out.unreachable = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY ||
                      rc == CURLE_COULDNT_CONNECT || (rc == CURLE_OPERATION_TIMEDOUT && connected_us == 0);
    return out;
  }
  out.answered = true;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.response.status);
  curl_header* etag = nullptr;
  // Request -1 asks for the last answer in a redirect chain. The value belongs to the handle, so
  // it is copied.
  if (curl_easy_header(c, "ETag", 0, CURLH_HEADER, -1, &etag) == CURLHE_OK && etag && etag->value) {
    std::string v = etag->value;
    if (visible_header_value(v)) out.response.etag = std::move(v);
  }
  out.response.body = std::move(sink.body);
  return out;
}

StreamOutcome http_get_stream(const HttpClient& client, const std::string& url, const std::vector<std::string>& headers,
                              const StreamHandler& handler, const std::string& cancel_text) {
  StreamOutcome out;
  auto request = open_request(client, url, headers);
  if (!request) {
    out.error = request.error();
    return out;
  }
  CURL* c = request->handle.get();
  Stream stream;
  stream.curl = c;
  stream.handler = &handler;
  stream.cancel_text = &cancel_text;
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, handler.buffer_bytes);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_stream_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &stream);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_stream_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stream);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  char detail[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  const CURLcode rc = curl_easy_perform(c);
  // An answer without body never reached the body callback.
  if (rc == CURLE_OK) stream.announce();
  // A transfer that breaks after the first piece is answered and also has an error, so a caller
  // must look at error and stopped even when answered is true.
  out.answered = stream.status_seen;
  out.stopped = std::move(stream.stopped);
  // An abort by a callback also yields an error code; the handler's own text takes precedence and
  // error stays empty.
  if (rc != CURLE_OK && !out.stopped) out.error = curl_error(rc, detail);
  return out;
}

// An unlisted code keeps its number: 299 gives "299 <unknown status code>".
std::string status_text(long status) {
  const char* phrase = nullptr;
  switch (status) {
    case 100: phrase = "Continue"; break;
    case 101: phrase = "Switching Protocols"; break;
    case 200: phrase = "OK"; break;
    case 201: phrase = "Created"; break;
    case 202: phrase = "Accepted"; break;
    case 203: phrase = "Non Authoritative Information"; break;
    case 204: phrase = "No Content"; break;
    case 205: phrase = "Reset Content"; break;
    case 206: phrase = "Partial Content"; break;
    case 300: phrase = "Multiple Choices"; break;
    case 301: phrase = "Moved Permanently"; break;
    case 302: phrase = "Found"; break;
    case 303: phrase = "See Other"; break;
    case 304: phrase = "Not Modified"; break;
    case 305: phrase = "Use Proxy"; break;
    case 307: phrase = "Temporary Redirect"; break;
    case 308: phrase = "Permanent Redirect"; break;
    case 400: phrase = "Bad Request"; break;
    case 401: phrase = "Unauthorized"; break;
    case 402: phrase = "Payment Required"; break;
    case 403: phrase = "Forbidden"; break;
    case 404: phrase = "Not Found"; break;
    case 405: phrase = "Method Not Allowed"; break;
    case 406: phrase = "Not Acceptable"; break;
    case 407: phrase = "Proxy Authentication Required"; break;
    case 408: phrase = "Request Timeout"; break;
    case 409: phrase = "Conflict"; break;
    case 410: phrase = "Gone"; break;
    case 411: phrase = "Length Required"; break;
    case 412: phrase = "Precondition Failed"; break;
    case 413: phrase = "Payload Too Large"; break;
    case 414: phrase = "URI Too Long"; break;
    case 415: phrase = "Unsupported Media Type"; break;
    case 416: phrase = "Range Not Satisfiable"; break;
    case 417: phrase = "Expectation Failed"; break;
    case 418: phrase = "I'm a teapot"; break;
    case 421: phrase = "Misdirected Request"; break;
    case 422: phrase = "Unprocessable Entity"; break;
    case 423: phrase = "Locked"; break;
    case 424: phrase = "Failed Dependency"; break;
    case 426: phrase = "Upgrade Required"; break;
    case 428: phrase = "Precondition Required"; break;
    case 429: phrase = "Too Many Requests"; break;
    case 431: phrase = "Request Header Fields Too Large"; break;
    case 451: phrase = "Unavailable For Legal Reasons"; break;
    case 500: phrase = "Internal Server Error"; break;
    case 501: phrase = "Not Implemented"; break;
    case 502: phrase = "Bad Gateway"; break;
    case 503: phrase = "Service Unavailable"; break;
    case 504: phrase = "Gateway Timeout"; break;
    case 505: phrase = "HTTP Version Not Supported"; break;
    case 506: phrase = "Variant Also Negotiates"; break;
    case 507: phrase = "Insufficient Storage"; break;
    case 508: phrase = "Loop Detected"; break;
    case 510: phrase = "Not Extended"; break;
    case 511: phrase = "Network Authentication Required"; break;
    default: break;
  }
  return fmt::format("{} {}", status, phrase ? phrase : "<unknown status code>");
}

}  // namespace updater
