#pragma once
// The services' exchange over the program's HTTP client: a connect and an overall time-out,
// redirects followed, a cap on the answer, and the failures in the words the translation
// commands answer. Blocks; call it from the blocking pool only.
#include <string>
#include <string_view>

#include "common/result.h"
#include "net/http.h"

namespace online_translate::http {

// POSTs `request` (its URL, body or parts and headers) to the service named `service`
// ("百度", "有道"); the body of an answer below 400, else "创建 HTTP 客户端失败: {}",
// "构造 multipart 失败: {}", "{service}请求失败: {}", "{service}响应错误: HTTP status {} for url
// ({})" or "解析{service}响应失败: {}".
Result<std::string> post(std::string_view service, net::http::Request request);

}  // namespace online_translate::http
