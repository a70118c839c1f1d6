/*
 * Builds the request that the updater's GETs start from, and sends it. update_request hands the
 * stored settings to update_request_from, which turns them into time-outs and a proxy choice or
 * answers an Error; update_get then adds URL, headers and size limit to a copy. A proxy problem
 * thus shows up before anything is sent.
 */
#include "updater/update_request.h"

#include <cstdlib>

#include <fmt/format.h>

#include "common/unicode_space.h"
#include "settings/secrets.h"
#include "settings/settings_file.h"
#include "updater/build_config.h"
#include "updater/version.h"

namespace updater {
namespace {

std::string test_ca_file() {
#if VANTRIX_UPDATER_TEST_OVERRIDES
  // The environment is read only in builds that define the override macro.
  if (const char* v = std::getenv("VANTRIX_TEST_UPDATE_CA")) return v;
#endif
  return {};
}

}  // namespace

Result<net::http::Request> update_request_from(const settings::Settings& s, bool long_form) {
  net::http::Request r;
  r.user_agent = fmt::format("Vantrix/{}", kRunningVersion);
  r.connect_timeout = std::chrono::seconds(30);
  r.timeout = std::chrono::seconds(long_form ? 3600 : 60);
  r.follow_redirects = true;
  r.ca_file = test_ca_file();
  // A type other than "none" and "manual" passes both branches and keeps the request's default
  // proxy kind.
  if (s.update_proxy_type == "none") {
    r.proxy.kind = net::http::Proxy::Kind::None;
  } else if (s.update_proxy_type == "manual") {
    const std::string host(unicode_space::trim(s.update_proxy_host));
    // A manual choice without an address leaves the environment's proxies in charge.
    if (!host.empty() && s.update_proxy_port != 0) {
      const std::string url = fmt::format("http://{}:{}", host, s.update_proxy_port);
      if (auto bad = net::http::proxy_url_error(url)) return Error{fmt::format("代理地址无效: {}", *bad)};
      r.proxy.kind = net::http::Proxy::Kind::Manual;
      r.proxy.url = url;
      // The seal check sits inside this branch, so an unreadable password does not stop a proxy
      // that needs no login.
      if (s.update_proxy_needs_auth && !s.update_proxy_user.empty()) {
        // A password that stayed sealed (its key could not be read) must not be sent as if
        // it were the password.
        if (settings::is_sealed(s.update_proxy_pass)) return Error{"创建 HTTP 客户端失败: 代理密码无法解密"};
        r.proxy.user = s.update_proxy_user;
        r.proxy.password = s.update_proxy_pass;
      }
    }
  }
  return r;
}

Result<net::http::Request> update_request(bool long_form) {
  return update_request_from(settings::load_settings(), long_form);
}

net::http::Response update_get(const net::http::Request& base, const std::string& url,
                               std::vector<std::pair<std::string, std::string>> headers, std::size_t max_body) {
  // Working on a copy leaves `base` unchanged for further GETs.
  net::http::Request r = base;
  r.url = url;
  r.headers = std::move(headers);
  r.max_body = max_body;
  return net::http::get(r);
}

}  // namespace updater
