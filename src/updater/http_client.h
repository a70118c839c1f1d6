#pragma once
// The updater's one HTTP client on libcurl: the program's user agent, fixed time-outs, the
// user's update proxy preference, certificate and host checks always on. A new client is
// made for each check and each download, so a changed preference counts at the next one.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "settings/settings.h"

namespace updater {

struct HttpClient {
  enum class Proxy { System, None, Manual };
  std::string user_agent;
  long connect_timeout_s = 30;
  long request_timeout_s = 60;
  Proxy proxy = Proxy::System;
  std::string proxy_url;    // Manual only
  bool proxy_credentials = false;
  std::string proxy_user;
  std::string proxy_pass;   // never logged
  std::string ca_file;      // a test build's own authority; empty otherwise
};

struct HttpResponse {
  long status = 0;
  std::string body;
  std::string etag;  // the last answer's ETag when it is visible ASCII and tabs only
};

// From the settings as stored now; `long_form` for package downloads (an hour per request
// instead of a minute).
Result<HttpClient> http_client(bool long_form);
Result<HttpClient> http_client_from(const settings::Settings& s, bool long_form);

// What one request gave: an answer with any status, or the reason none came.
struct HttpOutcome {
  bool answered = false;
  // No answer because the host or proxy name did not resolve or no connection was made:
  // the only failures after which an older copy of the answer may stand in.
  bool unreachable = false;
  std::string error;  // the library's description when not answered
  HttpResponse response;
};

// One GET. Not answered on name resolution, connection, TLS, proxy or time-out failures and
// for a body larger than `max_body`.
HttpOutcome http_get(const HttpClient& client, const std::string& url,
                              const std::vector<std::string>& headers = {}, size_t max_body = size_t{64} << 20);

// A download that hands the body over as it arrives. `on_status` sees the final answer's
// status before any byte of its body (also for an answer without body); `on_data` each piece
// of at most `buffer_bytes`. Either stops the transfer by answering an error text, and
// `cancelled` is asked while the transfer waits, so a stalled server does not hold a cancel.
struct StreamHandler {
  std::function<Status(long status)> on_status;
  std::function<Status(std::string_view piece)> on_data;
  std::function<bool()> cancelled;
  long buffer_bytes = 131072;
};

struct StreamOutcome {
  bool answered = false;      // a status arrived (and went to on_status)
  std::string error;          // the library's description of a failed transfer
  std::optional<std::string> stopped;  // the handler's own error, or the cancel
};

// One GET whose body goes to `handler`; `headers` as for http_get (a "Range: bytes=N-" line
// asks for the rest of a file).
StreamOutcome http_get_stream(const HttpClient& client, const std::string& url, const std::vector<std::string>& headers,
                              const StreamHandler& handler, const std::string& cancel_text);

// "403 Forbidden"; "<unknown status code>" when the code has no standard phrase.
std::string status_text(long status);

}  // namespace updater
