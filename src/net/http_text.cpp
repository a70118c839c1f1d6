/*
 * Text helpers for HTTP that touch no connection: checks for header names and values, the host
 * part of a URL, reason phrases and form encoding. The functions keep no changing state, and only
 * status_text() builds on another of them. The request code runs the header checks before it
 * builds its header list, and uses url_host() when it directs a host to a given address.
 */
#include "net/http.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace net::http {

bool valid_header_name(const std::string& name) {
  if (name.empty()) return false;
  // The marks a name may hold besides letters and digits. Space, colon and line breaks are not
  // among them, so a name cannot end early or begin another header.
  static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
  // The byte is taken as unsigned because std::isalnum() is undefined for negative values other
  // than EOF.
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || kExtra.find(char(c)) != std::string_view::npos;
  });
}

// An empty value passes. CR and LF lie below 0x20 and are refused, so a value cannot start a new
// header line; UTF-8 bytes of 0x80 and above pass.
bool valid_header_value(const std::string& value) {
  return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7F); });
}

std::string url_host(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const auto start = scheme + 3;
  const auto end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // The last '@' ends the user information: name@host:8443 becomes host:8443 here and host at the
  // end.
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    // An IPv6 host comes back without its brackets, and a missing ']' gives an empty host. Its
    // colons would mislead the port cut below, so this case returns first.
    const auto close = authority.find(']');
    return close == std::string::npos ? std::string{} : authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

std::string reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    // Success codes outside the list land here too: 299 passes is_success() and still has no
    // phrase.
    default: return "<unknown status code>";
  }
}

std::string status_text(long status) { return std::to_string(status) + " " + reason_phrase(status); }

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  auto encode = [](const std::string& s, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : s) {
      // These bytes stand for themselves; '~' is not among them and becomes %7E.
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '_') {
        out += char(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        // High four bits first: '&' is 0x26 and gives %26, so the name "a b" with the value "1&2"
        // becomes a+b=1%262.
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : pairs) {
    // A pair writes at least '=', so `out` is empty only before the first one, even when names and
    // values are empty.
    if (!out.empty()) out += '&';
    encode(name, out);
    out += '=';
    encode(value, out);
  }
  return out;
}

}  // namespace net::http
