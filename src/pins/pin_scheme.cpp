/*
 * Serves pin pictures from the registry's buffers. The caller's origin is checked before the label
 * is looked up, and the bytes are copied under the lock, so the answer stays valid if the entry
 * changes.
 */
#include "pins/pin_scheme.h"

#include <spdlog/spdlog.h>

namespace pins {

std::string label_of_pin_uri(const std::string& uri) {
  // The query is cut first so that a slash inside it cannot count: "x/a?r=b/c" gives "a".
  const std::string path = uri.substr(0, uri.find('?'));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

PinSchemeAnswer answer_pin_request(PinRegistry& reg, const std::string& uri, bool from_program_page) {
  PinSchemeAnswer out;
  out.headers = {{"Cache-Control", "no-store"}};
  if (!from_program_page) {
    out.status = 403;
    out.content_type = "text/plain";
    spdlog::warn("[Pin协议] 拒绝非本程序页面的请求 uri={}", uri);
    return out;
  }
  const std::string label = label_of_pin_uri(uri);
  out.body = locked(reg.buffers, [&](auto& m) {
    auto it = m.find(label);
    return it == m.end() ? std::string() : it->second;
  });
  spdlog::trace("[Pin协议] uri={} label={} -> {} bytes", uri, label, out.body.size());
  return out;
}

}  // namespace pins
