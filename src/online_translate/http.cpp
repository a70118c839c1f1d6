#include "online_translate/http.h"

#include <fmt/format.h>

#include "online_translate/endpoints.h"

namespace online_translate::http {
namespace {

constexpr std::chrono::seconds kTotalTimeout{60};
// Not in the services' own rules: an unreachable host fails well before the whole minute.
constexpr std::chrono::seconds kConnectTimeout{15};
// An answer may carry a whole picture; anything past this is not an answer of theirs.
constexpr std::size_t kMaxBody = 64u << 20;

}  // namespace

Result<std::string> post(std::string_view service, net::http::Request request) {
  request.timeout = kTotalTimeout;
  request.connect_timeout = kConnectTimeout;
  request.follow_redirects = true;
  request.max_body = kMaxBody;
  request.ca_file = endpoints::test_ca_file();
  net::http::Response out = net::http::post(request);
  using net::http::Failure;
  if (out.failure == Failure::Setup) return Error{fmt::format("创建 HTTP 客户端失败: {}", out.error)};
  if (out.failure == Failure::Request) return Error{fmt::format("构造 multipart 失败: {}", out.error)};
  if (out.status >= 400 && out.status <= 599) {
    return Error{fmt::format("{}响应错误: HTTP status {} for url ({})", service, out.status, request.url)};
  }
  if (out.failure == Failure::Body) return Error{fmt::format("解析{}响应失败: {}", service, out.error)};
  if (out.failure != Failure::None) return Error{fmt::format("{}请求失败: {}", service, out.error)};
  return std::move(out.body);
}

}  // namespace online_translate::http
