#pragma once
// One blocking HTTPS request with libcurl for callers that need their own headers and the
// whole answer, status included: the caller decides what a status means. Blocks; call it off
// the main thread.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace net::http {

struct Request {
  std::string url;
  // Sent in this order, after nothing the library adds on its own but Host and
  // Content-Length.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::seconds timeout{30};
  std::string user_agent;  // empty: the library's own
  // Connect to this address instead of the URL's host, keeping the host name for TLS (server
  // name and certificate) and the Host header.
  std::string connect_address;
  std::string ca_file;  // empty: the system's certificate store
};

struct Response {
  // Empty when an answer came; otherwise why none came (name resolution, connection, TLS,
  // time-out, a refused header).
  std::optional<std::string> transport_error;
  long status = 0;
  std::string body;
  std::string retry_after;  // the Retry-After header as sent, empty when absent
};

Response post(const Request& request);

// A header name is a token (RFC 9110); a value holds tabs and bytes 0x20 and above other than
// 0x7F only.
bool valid_header_name(const std::string& name);
bool valid_header_value(const std::string& value);

// The standard reason phrase of a status code, "<unknown status code>" for any other.
std::string reason_phrase(long status);

// The host name of an "https://host[:port]/..." URL; empty when there is none.
std::string url_host(const std::string& url);

}  // namespace net::http
