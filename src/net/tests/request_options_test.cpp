// What a caller can ask of an exchange beyond its body: the proxy to go through, a range,
// the status before the body, the ETag, and telling an unreachable server from an answer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "net/http.h"
#include "support/local_http_server.h"

using namespace net::http;
using namespace std::chrono_literals;

namespace {

// A proxy variable of the environment, for one test only.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string before `setenv`, which may invalidate the pointer
    // `getenv` returned.
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    // A variable that was set gets its old text back, and one that was absent is removed again,
    // not left empty.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the string literals used below
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

class RequestOptions : public ::testing::Test {
 protected:
  Request request_for(const std::string& path) {
    Request r;
    r.url = server_.url(path);
    r.allow_http = true;
    r.timeout = 0s;
    // Without this, a proxy variable in the environment of whoever runs the tests could divert
    // requests away from the local server.
    r.proxy.kind = Proxy::Kind::None;
    return r;
  }
  LocalHttpServer server_;
};

TEST_F(RequestOptions, StatusComesOnceBeforeTheBodyAndMayRefuseIt) {
  server_.route("/file", {std::string(200000, 'f')});
  // A 204 has no body, so only the status callback is expected to run.
  server_.route("/empty", {"", 204});
  for (const char* path : {"/file", "/empty"}) {
    std::vector<std::string> seen;
    Receiver r;
    r.on_status = [&](long status) {
      seen.push_back("status " + std::to_string(status));
      return true;
    };
    r.on_piece = [&](std::string_view, std::uint64_t) {
      // `back()` needs an entry already there, so this relies on the status coming first. Repeated
      // pieces collapse into one entry: the 200000 bytes give "status 200", "piece" however they
      // are split.
      if (seen.back() != "piece") seen.push_back("piece");
      return true;
    };
    const Response res = get(request_for(path), r);
    EXPECT_EQ(res.failure, Failure::None) << path << " " << res.error;
    const std::vector<std::string> expected =
        std::string(path) == "/file" ? std::vector<std::string>{"status 200", "piece"} : std::vector<std::string>{"status 204"};
    EXPECT_EQ(seen, expected) << path;

    // Refusing the status ends the exchange before any piece, with or without a body.
    bool got_piece = false;
    r.on_status = [](long) { return false; };
    // The assignment is also the return value, so the callback records the piece and answers true.
    r.on_piece = [&](std::string_view, std::uint64_t) { return got_piece = true; };
    const Response refused = get(request_for(path), r);
    // Refusing the status counts as a body failure even for the 204, which has no body to refuse.
    EXPECT_EQ(refused.failure, Failure::Body) << path;
    EXPECT_FALSE(got_piece) << path;
  }
}

TEST_F(RequestOptions, RangeStartAsksForTheRestAndETagIsKeptOnlyWhenVisible) {
  server_.route("/tagged", {"body", 200, true, std::string::npos, false, "ETag: \"v1\"\r\n"});
  // The control byte 0x01 inside the quotes makes this tag unacceptable. It is dropped and `etag`
  // stays empty, but the exchange itself still succeeds.
  server_.route("/odd", {"body", 200, true, std::string::npos, false, "ETag: \"v\x01\"\r\n"});
  Request r = request_for("/tagged");
  r.range_start = 12345;
  Response res = get(r);
  // The server answers 200 with the full body despite the range, and that is no failure. A caller
  // that resumes has to look at the status itself.
  EXPECT_EQ(res.failure, Failure::None) << res.error;
  EXPECT_EQ(res.body, "body");
  EXPECT_EQ(res.etag, "\"v1\"");
  // The line breaks on both sides make this match the whole header line, so an end offset after
  // the dash would fail it.
  EXPECT_NE(server_.last_request().find("\r\nRange: bytes=12345-\r\n"), std::string::npos) << server_.last_request();

  res = get(request_for("/odd"));
  EXPECT_EQ(res.failure, Failure::None) << res.error;
  EXPECT_EQ(res.etag, "");
  EXPECT_EQ(server_.last_request().find("Range:"), std::string::npos);
}

TEST_F(RequestOptions, UnreachableOnlyWhenNoConnectionWasMade) {
  server_.route("/gone", {"missing", 404});
  Request none = request_for("/gone");
  Response res = get(none);
  EXPECT_EQ(res.status, 404);
  // A 404 is still an answer, so the server counts as reached.
  EXPECT_FALSE(res.unreachable);

  Request closed = request_for("/x");
  closed.url = "http://127.0.0.1:1/x";
  res = get(closed);
  EXPECT_EQ(res.failure, Failure::Transfer);
  EXPECT_TRUE(res.unreachable) << res.error;

  Request unresolved = request_for("/x");
  // The `.invalid` top-level domain is reserved and never resolves, so this fails at name lookup,
  // while the case above fails at connecting.
  unresolved.url = "http://no-such-host.invalid/x";
  res = get(unresolved);
  EXPECT_TRUE(res.unreachable) << res.error;
}

TEST_F(RequestOptions, ProxyChoiceDecidesWhereTheRequestGoes) {
  server_.route("/file", {"direct"});
  ScopedEnv env("http_proxy", "http://127.0.0.1:1");
  ScopedEnv no_exceptions("no_proxy", "");
  ScopedEnv no_exceptions_upper("NO_PROXY", "");

  // The environment's proxy is used by default: here it is dead.
  Request from_env = request_for("/file");
  from_env.proxy.kind = Proxy::Kind::Environment;
  Response res = get(from_env);
  EXPECT_TRUE(res.unreachable) << res.error;
  // A dead proxy must not lead to a direct attempt: the server has seen nothing.
  EXPECT_EQ(server_.requests(), 0);

  // None ignores it.
  res = get(request_for("/file"));
  EXPECT_EQ(res.failure, Failure::None) << res.error;
  EXPECT_EQ(res.body, "direct");

  // Manual: the local server plays the proxy and sees the whole URL and the credentials.
  Request manual = request_for("/file");
  // This host cannot be resolved, so the request can only arrive if the name is handed to the
  // proxy unresolved.
  manual.url = "http://update.example.invalid/file";
  // The password contains a colon on purpose. User and password are joined as `user:pa:ss`, and in
  // Basic credentials only the first colon separates them.
  manual.proxy = {Proxy::Kind::Manual, server_.url(""), "user", "pa:ss"};
  res = get(manual);
  EXPECT_EQ(res.status, 404);  // the stand-in knows no absolute URL
  const std::string seen = server_.last_request();
  EXPECT_EQ(seen.rfind("GET http://update.example.invalid/file HTTP/1.1\r\n", 0), 0u) << seen;
  EXPECT_NE(seen.find("\r\nProxy-Authorization: Basic dXNlcjpwYTpzcw==\r\n"), std::string::npos) << seen;

  manual.proxy = {Proxy::Kind::Manual, "http://bad host:80", "", ""};
  res = get(manual);
  // A malformed proxy address is reported as a setup failure, distinct from the transfer failure
  // of a proxy that does not answer.
  EXPECT_EQ(res.failure, Failure::Setup);
  EXPECT_EQ(res.error.rfind("代理地址无效: ", 0), 0u) << res.error;
}

TEST(HttpStatus, StatusTexts) {
  const std::vector<std::pair<long, std::string>> cases = {
      {403, "403 Forbidden"}, {206, "206 Partial Content"}, {407, "407 Proxy Authentication Required"},
      {416, "416 Range Not Satisfiable"}, {511, "511 Network Authentication Required"},
      {299, "299 <unknown status code>"}, {0, "0 <unknown status code>"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(status_text(code), text);
}

// The function returns an error when there is one, so false means the address is accepted. 99999
// is refused because ports end at 65535.
TEST(HttpProxy, AddressCheck) {
  EXPECT_FALSE(proxy_url_error("http://proxy.example:3128"));
  EXPECT_FALSE(proxy_url_error("http://[::1]:3128"));
  EXPECT_TRUE(proxy_url_error("http://bad host:3128"));
  EXPECT_TRUE(proxy_url_error("http://proxy.example:99999"));
}

}  // namespace
