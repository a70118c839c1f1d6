#include "online_translate/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "online_translate/endpoints.h"

namespace online_translate::http {
namespace {

constexpr long kTotalTimeoutSec = 60;
// Not in the services' own rules: an unreachable host fails well before the whole minute.
constexpr long kConnectTimeoutSec = 15;
// An answer may carry a whole picture; anything past this is not an answer of theirs.
constexpr std::size_t kMaxBody = 64u << 20;

struct Handle {
  CURL* curl = nullptr;
  curl_mime* mime = nullptr;
  curl_slist* headers = nullptr;
  ~Handle() {
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
    if (curl) curl_easy_cleanup(curl);
  }
};

struct Sink {
  std::string body;
  bool too_large = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->body.size() + n > kMaxBody) {
    sink->too_large = true;
    return 0;
  }
  sink->body.append(data, n);
  return n;
}

bool start_client(Handle& h, const std::string& url, Outcome& out) {
  static std::once_flag init;
  static CURLcode init_code = CURLE_OK;
  std::call_once(init, [] { init_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_code != CURLE_OK) {
    out.stage = Outcome::Stage::ClientFailed;
    out.error = curl_easy_strerror(init_code);
    return false;
  }
  h.curl = curl_easy_init();
  if (!h.curl) {
    out.stage = Outcome::Stage::ClientFailed;
    out.error = "curl_easy_init failed";
    return false;
  }
  curl_easy_setopt(h.curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h.curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h.curl, CURLOPT_TIMEOUT, kTotalTimeoutSec);
  curl_easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSec);
  curl_easy_setopt(h.curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h.curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h.curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h.curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  if (const std::string ca = endpoints::test_ca_file(); !ca.empty()) {
    curl_easy_setopt(h.curl, CURLOPT_CAINFO, ca.c_str());
  }
  return true;
}

Outcome perform(Handle& h, const std::string& url) {
  Outcome out;
  Sink sink;
  curl_easy_setopt(h.curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, &sink);
  char detail[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h.curl, CURLOPT_ERRORBUFFER, detail);
  const CURLcode rc = curl_easy_perform(h.curl);
  curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &out.status);
  if (out.status >= 400 && out.status <= 599) {
    out.stage = Outcome::Stage::StatusFailed;
    out.error = fmt::format("HTTP status {} for url ({})", out.status, url);
    return out;
  }
  if (rc != CURLE_OK) {
    const bool body_fault = sink.too_large || (out.status != 0 && rc == CURLE_WRITE_ERROR);
    out.stage = body_fault ? Outcome::Stage::BodyFailed : Outcome::Stage::SendFailed;
    out.error = sink.too_large ? fmt::format("响应超过 {} 字节", kMaxBody)
                               : fmt::format("{}{}{}", curl_easy_strerror(rc), detail[0] ? ": " : "", detail);
    return out;
  }
  out.body = std::move(sink.body);
  return out;
}

}  // namespace

Outcome post_multipart(const std::string& url, const std::vector<Part>& parts) {
  Handle h;
  Outcome failed;
  if (!start_client(h, url, failed)) return failed;
  h.mime = curl_mime_init(h.curl);
  for (const auto& p : parts) {
    curl_mimepart* part = curl_mime_addpart(h.mime);
    CURLcode rc = part ? curl_mime_name(part, p.name.c_str()) : CURLE_OUT_OF_MEMORY;
    if (rc == CURLE_OK) rc = curl_mime_data(part, p.value.data(), p.value.size());
    if (rc == CURLE_OK && !p.file_name.empty()) rc = curl_mime_filename(part, p.file_name.c_str());
    if (rc == CURLE_OK && !p.content_type.empty()) rc = curl_mime_type(part, p.content_type.c_str());
    if (rc != CURLE_OK) {
      failed.stage = Outcome::Stage::PartFailed;
      failed.error = curl_easy_strerror(rc);
      return failed;
    }
  }
  // No "Expect: 100-continue" round trip before a large body.
  h.headers = curl_slist_append(nullptr, "Expect:");
  curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.headers);
  curl_easy_setopt(h.curl, CURLOPT_MIMEPOST, h.mime);
  return perform(h, url);
}

Outcome post_form(const std::string& url, const std::string& urlencoded_body) {
  Handle h;
  Outcome failed;
  if (!start_client(h, url, failed)) return failed;
  h.headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  h.headers = curl_slist_append(h.headers, "Expect:");
  curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, h.headers);
  curl_easy_setopt(h.curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(urlencoded_body.size()));
  curl_easy_setopt(h.curl, CURLOPT_POSTFIELDS, urlencoded_body.data());
  return perform(h, url);
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  auto encode = [](const std::string& s, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : s) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '_') {
        out += char(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    encode(name, out);
    out += '=';
    encode(value, out);
  }
  return out;
}

}  // namespace online_translate::http
