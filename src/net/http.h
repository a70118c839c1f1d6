#pragma once
// The program's one HTTP client, on libcurl: a fresh handle per request, by default the
// environment's proxy variables as libcurl reads them (https_proxy/HTTPS_PROXY,
// all_proxy/ALL_PROXY, no_proxy/NO_PROXY, and http_proxy in lower case only), certificate and
// host checks always on. Every call blocks; call it off the main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net::http {

// One multipart/form-data part; a file part carries a file name and a content type.
struct Part {
  std::string name;
  std::string value;
  std::string file_name;     // empty for a text part
  std::string content_type;  // file parts only
};

// Which proxy a request goes through.
struct Proxy {
  enum class Kind { Environment, None, Manual };
  Kind kind = Kind::Environment;
  std::string url;       // Manual: an HTTP proxy, "http://host:port"; no_proxy does not apply
  // Manual: sent with Basic authentication when `user` is not empty.
  std::string user;
  std::string password;
};

struct Request {
  std::string url;
  // Sent in this order, after nothing the library adds on its own but Host and
  // Content-Length (and the multipart Content-Type when `parts` are sent).
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Sent as multipart/form-data instead of `body` when not empty.
  std::vector<Part> parts;
  std::chrono::seconds timeout{30};  // the whole exchange; 0: none
  std::chrono::seconds connect_timeout{0};  // 0: the library's own
  // A transfer slower than one byte a second for this long is given up; 0: never.
  std::chrono::seconds stall_timeout{0};
  bool follow_redirects = false;  // at most 10, never away from the allowed schemes
  // Plain http as well as https: only for content the caller checks by its own digest.
  bool allow_http = false;
  // A status of 400 or above ends the exchange before its body (Failure::Status).
  bool fail_on_error_status = false;
  // An answer kept in memory larger than this is refused (Failure::Body).
  std::size_t max_body = 1u << 20;
  std::string user_agent;  // empty: none
  // Connect to this address instead of the URL's host, keeping the host name for TLS (server
  // name and certificate) and the Host header.
  std::string connect_address;
  std::string ca_file;  // empty: the system's certificate store
  Proxy proxy;
  // Above 0: asks for the body from this byte on ("Range: bytes=N-"); whether the server
  // agreed shows in the status (206).
  std::uint64_t range_start = 0;
};

// Where an exchange stopped short of a whole answer.
enum class Failure {
  None,
  Setup,     // the client could not be made
  Request,   // a header or a multipart part was refused before anything was sent
  Transfer,  // name resolution, connection, TLS, time-out, stall, cancel, a cut-off answer
  Status,    // a status of 400 or above, when the request asked to stop at one
  Body,      // the body was refused: over `max_body`, or by the caller's receiver
};

struct Response {
  Failure failure = Failure::None;
  // The failure in the library's words: its description, then ": " and its detail when it
  // gave one ("Timeout was reached: Operation timed out after ...").
  std::string error;
  // The detail alone when the library gave one, else the description.
  std::string error_reason;
  // Set when no answer came at all (no status): `error`.
  std::optional<std::string> transport_error;
  long status = 0;
  std::string body;  // what arrived, whole only when `failure` is None
  std::string retry_after;  // the Retry-After header as sent, empty when absent
  // The final answer's ETag when it holds visible ASCII and tabs only, else empty.
  std::string etag;
  // No answer because the host or proxy name did not resolve or no connection was made (a
  // time-out before connecting included): the failures where a copy kept from an earlier
  // answer may stand in. A refused certificate or an error status is not this.
  bool unreachable = false;
};

// A POST of `body` (or of `parts`), the answer kept in memory.
Response post(const Request& request);

// A GET whose answer is kept in memory (up to `max_body`); `body` and `parts` are not sent.
Response get(const Request& request);

// Takes a GET's body piece by piece as it arrives.
struct Receiver {
  // The final answer's status, once, before any piece of its body (also when it has none);
  // false ends the exchange (Failure::Body). May be empty.
  std::function<bool(long status)> on_status;
  // A piece of the body and the length the answer declared (0 when it declared none); false
  // ends the exchange (Failure::Body).
  std::function<bool(std::string_view piece, std::uint64_t declared_length)> on_piece;
  // Asked now and then while the exchange runs; true ends it (Failure::Transfer).
  std::function<bool()> cancelled;
};

// A GET whose body goes to `receiver` instead of memory; `body` and `parts` are not sent.
Response get(const Request& request, const Receiver& receiver);

// A header name is a token (RFC 9110); a value holds tabs and bytes 0x20 and above other than
// 0x7F only.
bool valid_header_name(const std::string& name);
bool valid_header_value(const std::string& value);

// A 2xx status: the request did what it asked.
inline bool is_success(long status) { return status >= 200 && status <= 299; }

// The standard reason phrase of a status code, "<unknown status code>" for any other.
std::string reason_phrase(long status);
// The code, a space and its reason phrase: "403 Forbidden".
std::string status_text(long status);

// Why a manual proxy address cannot be used (the library's words), nothing when it can.
std::optional<std::string> proxy_url_error(const std::string& url);

// The host name of an "https://host[:port]/..." URL; empty when there is none.
std::string url_host(const std::string& url);

// application/x-www-form-urlencoded serialisation of name=value pairs, in order.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace net::http
