// Exchanges against a local plain-HTTP server: what reaches the caller, and how each way of
// stopping short is told apart.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

#include "net/http.h"
#include "support/local_http_server.h"

using namespace net::http;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture object for each test, so routes and the request count start
// fresh and no test sees another's traffic.
class Exchange : public ::testing::Test {
 protected:
  Request request_for(const std::string& path) {
    Request r;
    r.url = server_.url(path);
    r.allow_http = true;
    r.timeout = 0s;
    return r;
  }
  LocalHttpServer server_;
};

struct Collected {
  std::string body;
  std::vector<std::uint64_t> declared;
};

// The callback holds `c` by reference, so `c` must outlive the receiver. Returning true lets the
// transfer go on. Body pieces are appended, so a `Collected` used for two exchanges holds both
// bodies, and `declared` gains one entry per piece.
Receiver collecting(Collected& c) {
  Receiver r;
  r.on_piece = [&c](std::string_view piece, std::uint64_t declared) {
    c.body.append(piece);
    c.declared.push_back(declared);
    return true;
  };
  return r;
}

TEST_F(Exchange, StreamedBodyArrivesWholeWithItsDeclaredLength) {
  // 307207 bytes, not a multiple of 1024, so a lost or repeated piece changes the length and fails
  // the comparison.
  const std::string content(300 * 1024 + 7, 's');
  server_.route("/declared", {content});
  server_.route("/undeclared", {content, 200, false});
  // `size_t{0}` keeps both pairs the same type; with a plain 0 the list would not compile. Zero is
  // what the receiver is told when the server declares no length.
  for (const auto& [path, length] : {std::pair{"/declared", content.size()}, std::pair{"/undeclared", size_t{0}}}) {
    Collected c;
    const Response res = get(request_for(path), collecting(c));
    EXPECT_EQ(res.failure, Failure::None) << path << " " << res.error;
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(c.body, content) << path;
    // With no pieces at all the loop below would check nothing and pass.
    ASSERT_FALSE(c.declared.empty());
    for (auto d : c.declared) EXPECT_EQ(d, length) << path;
  }
}

TEST_F(Exchange, EachWayOfStoppingShortIsToldApart) {
  server_.route("/file", {std::string(1000, 'f')});
  server_.route("/stall", {std::string(1000, 'f'), 200, true, 100});
  server_.route("/gone", {"missing", 404});

  // Returning false from `on_piece` ends the exchange as a body failure. The status had already
  // arrived, so it stays 200 and there is no transport error.
  Receiver refusing;
  refusing.on_piece = [](std::string_view, std::uint64_t) { return false; };
  Response res = get(request_for("/file"), refusing);
  EXPECT_EQ(res.failure, Failure::Body);
  EXPECT_EQ(res.status, 200);
  EXPECT_FALSE(res.transport_error);

  Collected c;
  Request stop_at_error = request_for("/gone");
  // With this flag the 404 ends the exchange before its body is passed on, which is why `c.body`
  // is still empty afterwards.
  stop_at_error.fail_on_error_status = true;
  res = get(stop_at_error, collecting(c));
  EXPECT_EQ(res.failure, Failure::Status);
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(res.error_reason, "The requested URL returned error: 404");
  // `error` is libcurl's general text for the code, then a colon and the `error_reason` checked
  // above.
  EXPECT_EQ(res.error, "HTTP response code said error: The requested URL returned error: 404");
  EXPECT_EQ(c.body, "");

  // Without the request to stop, an error status is an answer like any other.
  res = get(request_for("/gone"), collecting(c));
  EXPECT_EQ(res.failure, Failure::None);
  EXPECT_EQ(res.status, 404);
  // `c` is the same collector as before, so this equality also relies on the stopped exchange
  // having added nothing.
  EXPECT_EQ(c.body, "missing");

  Request stalling = request_for("/stall");
  stalling.stall_timeout = 1s;
  res = get(stalling, collecting(c));
  EXPECT_EQ(res.failure, Failure::Transfer);
  EXPECT_EQ(res.status, 200);
  // `rfind(prefix, 0) == 0` is a starts-with test; the rest of libcurl's message is left
  // unchecked.
  EXPECT_EQ(res.error_reason.rfind("Operation too slow", 0), 0u) << res.error_reason;
  EXPECT_EQ(res.error.rfind("Timeout was reached: Operation too slow", 0), 0u) << res.error;
  // A transfer failure does not by itself set `transport_error`: here a status had come, unlike in
  // the test without a server.
  EXPECT_FALSE(res.transport_error);
}

TEST_F(Exchange, CancelEndsATransferThatSendsNothingMore) {
  server_.route("/slow", {std::string(1000, 'e'), 200, true, 10});
  std::atomic<bool> stop{false};
  Collected c;
  Receiver r = collecting(c);
  // The worker thread reads the flag while the test thread sets it, so it has to be atomic.
  r.cancelled = [&stop] { return stop.load(); };
  auto running = std::async(std::launch::async, [&] { return get(request_for("/slow"), r); });
  // Cancelling before the request is out could end the exchange with no status, and the 200 below
  // would not hold.
  server_.wait_for_request();
  stop = true;
  const Response res = running.get();
  EXPECT_EQ(res.failure, Failure::Transfer);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.error.rfind("Operation was aborted by an application callback", 0), 0u) << res.error;
}

TEST_F(Exchange, PlainHttpIsRefusedUnlessAllowedAndNothingIsSent) {
  server_.route("/file", {"x"});
  Request r = request_for("/file");
  r.allow_http = false;
  Collected c;
  Response res = get(r, collecting(c));
  EXPECT_EQ(res.failure, Failure::Transfer);
  ASSERT_TRUE(res.transport_error);
  EXPECT_EQ(res.status, 0);
  res = post(r);
  EXPECT_EQ(res.failure, Failure::Transfer);
  ASSERT_TRUE(res.transport_error);
  // Counted after both the get and the post, so it shows that neither reached the server.
  EXPECT_EQ(server_.requests(), 0);
}

TEST_F(Exchange, AnAnswerOverTheCapIsABodyFailureThatStillCarriesItsStatus) {
  server_.route("/big", {std::string(1000, 'b')});
  Request r = request_for("/big");
  // The cap is inclusive: 1000 bytes fail against 999 and pass against 1000 below. The message
  // names the cap, not the size of the answer.
  r.max_body = 999;
  Response res = post(r);
  EXPECT_EQ(res.failure, Failure::Body);
  EXPECT_EQ(res.error, "响应超过 999 字节");
  EXPECT_EQ(res.status, 200);
  EXPECT_FALSE(res.transport_error);

  r.max_body = 1000;
  res = post(r);
  EXPECT_EQ(res.failure, Failure::None) << res.error;
  EXPECT_EQ(res.body, std::string(1000, 'b'));
}

TEST_F(Exchange, NoServerIsATransportFailureWithoutStatus) {
  Request r;
  // Nothing is expected to listen on port 1, so the connection is refused at once and no status
  // can arrive.
  r.url = "http://127.0.0.1:1/x";
  r.allow_http = true;
  const Response res = post(r);
  EXPECT_EQ(res.failure, Failure::Transfer);
  EXPECT_EQ(res.status, 0);
  ASSERT_TRUE(res.transport_error);
  EXPECT_EQ(*res.transport_error, res.error);
  EXPECT_EQ(res.error.rfind("Couldn't connect to server", 0), 0u) << res.error;
}

TEST(FormEncode, EscapesAllButUnreservedBytesAndKeepsPairOrder) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string encoded;
  };
  // A space becomes `+`, so a literal `+` must become `%2B` to stay distinct. `~` is escaped while
  // `*` is not. 译 is three UTF-8 bytes, each escaped on its own, and `z` before `a` shows that
  // pairs are not sorted.
  const std::vector<Case> cases = {
      {{}, ""},
      {{{"a", ""}}, "a="},
      {{{"q", "AZaz09*-._"}}, "q=AZaz09*-._"},
      {{{"q", "a b"}}, "q=a+b"},
      {{{"q", "+/=&~"}}, "q=%2B%2F%3D%26%7E"},
      {{{"q", "译"}}, "q=%E8%AF%91"},
      {{{"z", "1"}, {"a", "2"}, {"k y", "3"}}, "z=1&a=2&k+y=3"},
  };
  for (const auto& c : cases) EXPECT_EQ(form_encode(c.pairs), c.encoded);
}

}  // namespace
