#pragma once
// How the updater's requests go out over the program's one HTTP client: the program's user
// agent, fixed time-outs, redirects followed over HTTPS only, the user's update proxy
// preference. Made afresh for each check and each download, so a changed preference counts
// at the next one.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "net/http.h"
#include "settings/settings.h"

namespace updater {

// A request without a URL, from the settings as stored now; `long_form` for package
// downloads (an hour per request instead of a minute).
Result<net::http::Request> update_request(bool long_form);
Result<net::http::Request> update_request_from(const settings::Settings& s, bool long_form);

// One GET of `url` as `base` sends it, the answer kept in memory up to `max_body`.
net::http::Response update_get(const net::http::Request& base, const std::string& url,
                               std::vector<std::pair<std::string, std::string>> headers = {},
                               std::size_t max_body = std::size_t{64} << 20);

}  // namespace updater
