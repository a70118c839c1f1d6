/*
 * Carries out one blocking HTTP exchange with libcurl and reports how it ended. post() and both
 * get() forms put an Easy on the stack, let set_up() check the request and set the shared options,
 * and leave the transfer to perform(); post() attaches its body in between. During the transfer
 * libcurl calls back into on_body() and on_header(), which fill a Sink, and perform() combines the
 * Sink's flags with libcurl's result code into a Response. The request must stay unchanged for the
 * whole call, since libcurl is given pointers into it.
 */
#include "net/http.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace net::http {
namespace {

// Carries state between the libcurl callbacks and perform(). A callback can only make libcurl stop
// with a write error, so `refused` and `too_large` are what tells perform() the cause.
struct Sink {
  const Receiver* receiver = nullptr;  // null: the body is kept in `body`
  CURL* curl = nullptr;
  std::size_t max_body = 0;
  std::string body;
  std::string retry_after;
  bool refused = false;
  bool too_large = false;
  bool status_told = false;

  // Tells the receiver the final status once; false when it refused the answer.
  bool tell_status() {
    if (status_told || !receiver || !receiver->on_status) return true;
    status_told = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (receiver->on_status(status)) return true;
    refused = true;
    return false;
  }
};

std::uint64_t declared_length(CURL* curl) {
  curl_off_t length = -1;
  // libcurl gives -1 when the length is unknown; an answer that declares 0 bytes looks the same to
  // the receiver.
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) return 0;
  return std::uint64_t(length);
}

// A return other than `n` makes libcurl end the transfer, which is how a refusal takes effect.
// With a receiver nothing is kept and `max_body` does not apply; on_piece must be set, unlike the
// other two functions.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->receiver) {
    if (!sink->tell_status()) return 0;
    if (sink->receiver->on_piece({data, n}, declared_length(sink->curl))) return n;
    sink->refused = true;
    return 0;
  }
  // Checked before appending, so the body never exceeds the limit: with 1048576 allowed and
  // 1048000 held, a piece of 576 still fits and one of 577 is refused whole.
  if (sink->body.size() + n > sink->max_body) {
    sink->too_large = true;
    return 0;
  }
  sink->body.append(data, n);
  return n;
}

// Called for each header line, the status line included. Names are compared in lower case because
// HTTP ignores their case. A line "Retry-After: 120" is kept as 120, without the blank before it
// or the line end.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name == "retry-after") {
      std::string value = line.substr(colon + 1);
      const auto first = value.find_first_not_of(" \t");
      const auto last = value.find_last_not_of(" \t\r\n");
      sink->retry_after = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    }
  }
  return n;
}

// A non-zero return ends the transfer; neither Sink flag is set, so perform() reports it as
// Failure::Transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const Receiver*>(user)->cancelled() ? 1 : 0;
}

// Owns the handle and what is attached to it, so an early return after a refusal frees that too.
// libcurl does not copy the two lists, so they must last until the transfer is over. Pass it by
// reference: a copy would free everything twice.
struct Easy {
  CURL* curl = nullptr;
  curl_mime* mime = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* connect_to = nullptr;
  ~Easy() {
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
    if (connect_to) curl_slist_free_all(connect_to);
    if (curl) curl_easy_cleanup(curl);
    // The TLS library keeps state per thread; pool threads may outlive a request by long, or
    // be cut off at exit, so it is let go after each one.
    OPENSSL_thread_stop();
  }
};

std::string url_port(const std::string& url) {
  const auto scheme = url.find("://");
  const auto start = scheme == std::string::npos ? 0 : scheme + 3;
  const auto end = url.find_first_of("/?#", start);
  const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const auto colon = authority.rfind(':');
  // A ']' after the last colon means the colon belongs to a bracketed IPv6 host and not to a port.
  // So host:8443 gives 8443, and a bracketed host alone falls through to 443.
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) return authority.substr(colon + 1);
  return "443";
}

std::string etag_of(CURL* curl) {
  curl_header* etag = nullptr;
  // -1 asks for the last request of the exchange, so after redirects the ETag is the final
  // answer's.
  if (curl_easy_header(curl, "ETag", 0, CURLH_HEADER, -1, &etag) != CURLHE_OK || !etag || !etag->value) return {};
  std::string value = etag->value;
  // Bytes above 0x7F fail whether char is signed or not: they are either negative or greater than
  // '~'.
  const bool visible = std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); });
  return visible ? value : std::string{};
}

Response failed(Failure failure, std::string error) {
  Response out;
  out.failure = failure;
  out.error = std::move(error);
  out.error_reason = out.error;
  out.transport_error = out.error;
  return out;
}

// Builds the handle's options shared by every request; the failure when one was refused.
std::optional<Response> set_up(Easy& e, const Request& request) {
  static std::once_flag init;
  static CURLcode init_code = CURLE_OK;
  // The result is kept, so a failed global set-up fails later requests in the same way without a
  // second try.
  std::call_once(init, [] { init_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_code != CURLE_OK) return failed(Failure::Setup, curl_easy_strerror(init_code));
  for (const auto& [name, value] : request.headers) {
    // Name and value are joined into one line below, so a line break in either would add a header
    // of its own. A bad name is not echoed in the message.
    if (!valid_header_name(name) || !valid_header_value(value)) {
      return failed(Failure::Request,
                    fmt::format("无效的请求头 {}", valid_header_name(name) ? name : std::string("<name>")));
    }
  }
  if (request.proxy.kind == Proxy::Kind::Manual) {
    if (auto bad = proxy_url_error(request.proxy.url)) return failed(Failure::Setup, "代理地址无效: " + *bad);
  }
  e.curl = curl_easy_init();
  if (!e.curl) return failed(Failure::Setup, "curl_easy_init failed");
  for (const auto& [name, value] : request.headers) e.headers = curl_slist_append(e.headers, (name + ": " + value).c_str());
  // No "Expect: 100-continue" round trip before the body.
  e.headers = curl_slist_append(e.headers, "Expect:");
  CURL* c = e.curl;
  const char* schemes = request.allow_http ? "http,https" : "https";
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Requests run off the main thread, and signals for time-outs would act on the whole process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, long(request.timeout.count()));
  if (request.connect_timeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(request.connect_timeout.count()));
  }
  if (request.stall_timeout.count() > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(request.stall_timeout.count()));
  }
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, schemes);
  if (request.follow_redirects) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Redirects are held to the same schemes, so an https request is not sent on to plain http
    // unless `allow_http` is set.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
  }
  if (request.fail_on_error_status) curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, e.headers);
  if (!request.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (!request.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
  if (request.range_start > 0) {
    const std::string range = fmt::format("{}-", request.range_start);
    curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());  // copied by the library
  }
  switch (request.proxy.kind) {
    // Setting nothing leaves libcurl to read the proxy variables; None has to set the option to
    // stop that.
    case Proxy::Kind::Environment: break;
    case Proxy::Kind::None: curl_easy_setopt(c, CURLOPT_PROXY, ""); break;
    case Proxy::Kind::Manual:
      curl_easy_setopt(c, CURLOPT_PROXY, request.proxy.url.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
      // The user named this proxy for these requests; the environment's exceptions are not theirs.
      curl_easy_setopt(c, CURLOPT_NOPROXY, "");
      if (!request.proxy.user.empty()) {
        curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, request.proxy.user.c_str());
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, request.proxy.password.c_str());
      }
      break;
  }
  if (!request.connect_address.empty()) {
    const std::string port = url_port(request.url);
    std::string address = request.connect_address;
    // The entry's fields are split at colons, so a bare IPv6 address needs brackets.
    if (address.find(':') != std::string::npos && address.front() != '[') address = "[" + address + "]";
    // For port 443 the entry reads host:443:address:443. It matches only that host and port, so a
    // redirect to another host connects as usual.
    e.connect_to = curl_slist_append(nullptr, fmt::format("{}:{}:{}:{}", url_host(request.url), port, address, port).c_str());
    curl_easy_setopt(c, CURLOPT_CONNECT_TO, e.connect_to);
  }
  return std::nullopt;
}

// Sends the body or the parts as a POST; the failure when a part was refused.
std::optional<Response> set_post_body(Easy& e, const Request& request) {
  CURL* c = e.curl;
  if (request.parts.empty()) {
    // The size is given because the body may hold zero bytes. libcurl keeps the pointer below and
    // does not copy the body.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    return std::nullopt;
  }
  e.mime = curl_mime_init(c);
  for (const auto& p : request.parts) {
    curl_mimepart* part = curl_mime_addpart(e.mime);
    // The first error skips the remaining steps for this part and is reported before anything is
    // sent.
    CURLcode rc = part ? curl_mime_name(part, p.name.c_str()) : CURLE_OUT_OF_MEMORY;
    if (rc == CURLE_OK) rc = curl_mime_data(part, p.value.data(), p.value.size());
    if (rc == CURLE_OK && !p.file_name.empty()) rc = curl_mime_filename(part, p.file_name.c_str());
    if (rc == CURLE_OK && !p.content_type.empty()) rc = curl_mime_type(part, p.content_type.c_str());
    if (rc != CURLE_OK) return failed(Failure::Request, curl_easy_strerror(rc));
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, e.mime);
  return std::nullopt;
}

Response perform(Easy& e, const Request& request, const Receiver* receiver) {
  CURL* c = e.curl;
  Sink sink;
  sink.receiver = receiver;
  sink.curl = c;
  sink.max_body = request.max_body;
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
  if (receiver) {
    // Large files: fewer, larger pieces.
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 65536L);
    if (receiver->cancelled) {
      // Progress calls are off by default; without this line on_progress() would never run.
      curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
      curl_easy_setopt(c, CURLOPT_XFERINFODATA, receiver);
    }
  }
  char detail[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  CURLcode rc = curl_easy_perform(c);
  // An answer without a body never reached the body callback.
  if (rc == CURLE_OK && !sink.tell_status()) rc = CURLE_WRITE_ERROR;
  // Status, headers and the body so far are filled in before the result is looked at, so a failed
  // exchange still carries what arrived.
  Response out;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  out.retry_after = std::move(sink.retry_after);
  out.body = std::move(sink.body);
  if (out.status != 0) out.etag = etag_of(c);
  if (rc == CURLE_OK) return out;
  // A connect time of 0 means no connection was made. Only then does a time-out count as
  // unreachable; one after connecting does not.
  curl_off_t connected_us = 0;
  curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected_us);
  out.unreachable = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY ||
                    rc == CURLE_COULDNT_CONNECT || (rc == CURLE_OPERATION_TIMEDOUT && connected_us == 0);
  // Comes first because libcurl's own words would speak of a write error and not name the limit.
  if (sink.too_large) {
    out.failure = Failure::Body;
    out.error = fmt::format("响应超过 {} 字节", request.max_body);
    out.error_reason = out.error;
  } else {
    // `refused` is looked at before the code, which is just a write error in that case. A cancel,
    // a stall or a TLS error ends as Transfer.
    out.failure = sink.refused ? Failure::Body
                  : rc == CURLE_HTTP_RETURNED_ERROR ? Failure::Status
                                                    : Failure::Transfer;
    out.error = fmt::format("{}{}{}", curl_easy_strerror(rc), detail[0] ? ": " : "", detail);
    out.error_reason = detail[0] ? std::string(detail) : std::string(curl_easy_strerror(rc));
  }
  // An answer cut off after its status line has a status, so it gets `error` but no
  // transport_error.
  if (out.status == 0) out.transport_error = out.error;
  return out;
}

}  // namespace

// Only parses the address and contacts nothing. With flags 0 a scheme is required, so host:8080
// alone is refused.
std::optional<std::string> proxy_url_error(const std::string& url) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed) return std::string("curl_url");
  if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
    return std::string(curl_url_strerror(rc));
  }
  return std::nullopt;
}

Response post(const Request& request) {
  Easy e;
  if (auto refused = set_up(e, request)) return *refused;
  if (auto refused = set_post_body(e, request)) return *refused;
  return perform(e, request, nullptr);
}

Response get(const Request& request) {
  Easy e;
  if (auto refused = set_up(e, request)) return *refused;
  return perform(e, request, nullptr);
}

Response get(const Request& request, const Receiver& receiver) {
  Easy e;
  if (auto refused = set_up(e, request)) return *refused;
  return perform(e, request, &receiver);
}

}  // namespace net::http
