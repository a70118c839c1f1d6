#pragma once
// The program's one HTTP client, on libcurl: a fresh handle per request, the environment's
// proxy variables as libcurl reads them (https_proxy/HTTPS_PROXY, all_proxy/ALL_PROXY,
// no_proxy/NO_PROXY, and http_proxy in lower case only), certificate and host checks always
// on. Every call blocks; call it off the main thread.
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
};

// A POST of `body` (or of `parts`), the answer kept in memory.
Response post(const Request& request);

// Takes a GET's body piece by piece as it arrives.
struct Receiver {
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

// The standard reason phrase of a status code, "<unknown status code>" for any other.
std::string reason_phrase(long status);

// The host name of an "https://host[:port]/..." URL; empty when there is none.
std::string url_host(const std::string& url);

// application/x-www-form-urlencoded serialisation of name=value pairs, in order.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace net::http
