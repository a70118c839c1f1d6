// The signed sender against a local HTTPS server that records every request.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>

#include "support/ingest_server.h"
#include "telemetry_vps/config.h"
#include "telemetry_vps/events.h"
#include "telemetry_vps/sender.h"

using namespace telemetry_vps;
using nlohmann::json;

namespace {

// The token is expected as it stands in the Authorization header; the key only enters the digest.
const std::string kToken = "tok_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmno";
const std::string kKey = "key_0123456789abcdefghijklmnopqrstuvwxyzABC";

// The digest the endpoint computes, written apart from the program's own.
std::string expected_signature(const std::string& ts, const std::string& body) {
  // Joined without a separator: the timestamp "100" and the body "{}" are signed as "100{}".
  const std::string msg = ts + body;
  unsigned char mac[32];
  unsigned int len = 0;
  HMAC(EVP_sha256(), kKey.data(), int(kKey.size()), reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), mac,
       &len);
  std::string hex;
  // Room for two digits and the terminating zero. %02x keeps the leading zero of bytes below 16,
  // so the 32 bytes always give 64 digits.
  char b[3];
  for (unsigned i = 0; i < len; ++i) {
    std::snprintf(b, sizeof b, "%02x", mac[i]);
    hex += b;
  }
  return hex;
}

std::vector<std::string> event_names(const json& request) {
  std::vector<std::string> out;
  // The server records the body as text, so it is parsed a second time. Since body is const, the
  // request must have an "events" part: the const [] of nlohmann::json has no defined result for a
  // missing key.
  const json body = json::parse(request["body"].get<std::string>());
  for (const auto& e : body["events"]) out.push_back(e["name"]);
  return out;
}

// The range is half open: numbered(25, 28) gives e25, e26 and e27.
std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back("e" + std::to_string(i));
  return out;
}

std::size_t queued() { return lock_state()->events.size(); }

class Sender : public ::testing::Test {
 protected:
  // One server lasts for the whole suite, so SetUp has to clear the requests recorded by the test
  // before.
  static void SetUpTestSuite() { server_ = new IngestServer(); }
  static void TearDownTestSuite() { delete server_; }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // server.
    ASSERT_FALSE(server_->base().empty()) << "the local server did not start";
    server_->configure(kToken, kKey);
    server_->clear();
    // The variable outlives the test that sets it, and a failed batch would then be tried a second
    // time in tests that count requests.
    unsetenv("VANTRIX_TEST_INGEST_FALLBACK_ADDRESS");
    set_consent(true);
    auto st = lock_state();
    st->events.clear();
    // A wait still set from an earlier 429 would hold back what this test sends.
    st->retry_not_before.reset();
  }
  void queue(int from, int to) {
    for (const auto& n : numbered(from, to)) record_event(n, json{{"n", n}});
  }
  static IngestServer* server_;
};
IngestServer* Sender::server_ = nullptr;

TEST_F(Sender, BatchesOfTwentyFiveInQueueOrderSignedWithHeadersInOrder) {
  // 60 events fill two batches of 25 and leave 10 for a third.
  queue(0, 60);
  drain_and_send(server_->base());
  const auto reqs = server_->requests();
  ASSERT_EQ(reqs.size(), 3u);
  std::vector<std::string> all;
  const std::size_t sizes[] = {25, 25, 10};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& r = reqs[i];
    EXPECT_EQ(r["path"], "/v1/ingest");
    auto names = event_names(r);
    EXPECT_EQ(names.size(), sizes[i]);
    all.insert(all.end(), names.begin(), names.end());
    // Our four headers, in this order, after whatever the client puts first.
    std::vector<std::string> ours;
    std::map<std::string, std::string> value;
    // Headers are recorded as pairs of name and value in the order they arrived. Only ours are
    // compared, since the HTTP client adds some of its own.
    for (const auto& h : r["headers"]) {
      const std::string name = h[0];
      if (name == "Content-Type" || name == "Authorization" || name == "X-Timestamp" || name == "X-Signature") {
        ours.push_back(name);
        value[name] = h[1];
      }
      if (name == "User-Agent") {
        EXPECT_EQ(h[1], "Vantrix/7.5.0");
      }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"Content-Type", "Authorization", "X-Timestamp", "X-Signature"}));
    EXPECT_EQ(value["Content-Type"], "application/json");
    EXPECT_EQ(value["Authorization"], "Bearer " + kToken);
    // Computed from the timestamp header and the body text exactly as received. JSON parsed and
    // written again could differ in a byte and no longer match.
    EXPECT_EQ(value["X-Signature"], expected_signature(value["X-Timestamp"], r["body"]));
  }
  EXPECT_EQ(all, numbered(0, 60));
  EXPECT_EQ(queued(), 0u);
}

TEST_F(Sender, AFailedBatchStandsAgainAtTheFrontInItsOrder) {
  queue(0, 60);
  // The first request is accepted, so e0 to e24 are gone. The second fails, so e25 to e49 go back
  // ahead of e50 to e59, and the drain stops there.
  server_->plan({"200", "503"});
  drain_and_send(server_->base());
  ASSERT_EQ(server_->requests().size(), 2u) << "no third request after a failed batch";
  {
    auto st = lock_state();
    std::vector<std::string> left;
    for (const auto& e : st->events) left.push_back(e.name);
    EXPECT_EQ(left, numbered(25, 60));
  }
  // Forgets the two earlier requests, so the count below is that of the second drain alone: 35
  // events as 25 and 10.
  server_->clear();
  drain_and_send(server_->base());
  const auto reqs = server_->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(event_names(reqs[0]), numbered(25, 50));
  EXPECT_EQ(event_names(reqs[1]), numbered(50, 60));
}

TEST_F(Sender, AnswersDecideWhetherTheBatchIsKept) {
  // Three events are sent for each answer. 500, 503 and 408 keep them for a later try; 404, 422
  // and 401 drop them, so a batch the endpoint refuses cannot block those behind it.
  struct Case {
    const char* answer;
    std::size_t kept;
  } cases[] = {{"404", 0}, {"422", 0}, {"401", 0}, {"500", 3}, {"503", 3}, {"408", 3}};
  for (const auto& c : cases) {
    lock_state()->events.clear();
    server_->clear();
    queue(0, 3);
    server_->plan({c.answer});
    drain_and_send(server_->base());
    EXPECT_EQ(queued(), c.kept) << c.answer;
  }
}

TEST_F(Sender, TooManyRequestsWaitsForRetryAfter) {
  queue(0, 3);
  // Status 429 with a Retry-After of 120 seconds: the batch stays queued, and the next drain makes
  // no request at all.
  server_->plan({"429 120"});
  drain_and_send(server_->base());
  EXPECT_EQ(queued(), 3u);
  drain_and_send(server_->base());
  EXPECT_EQ(server_->requests().size(), 1u) << "sent again before the endpoint's Retry-After";
  // Stands in for the 120 seconds going by. The requests were not cleared, so the next one brings
  // the count to 2.
  lock_state()->retry_not_before.reset();
  drain_and_send(server_->base());
  EXPECT_EQ(server_->requests().size(), 2u);
  EXPECT_EQ(queued(), 0u);
}

TEST_F(Sender, WithoutConsentNothingIsQueuedOrSent) {
  queue(0, 3);
  set_consent(false);
  EXPECT_EQ(queued(), 0u) << "withdrawing consent drops what was queued";
  queue(3, 6);
  EXPECT_EQ(queued(), 0u);
  IngestPayload p = event_envelope();
  // With nothing to carry, send_ingest makes no request and returns no error. The usage row makes
  // the payload worth sending, so the error below comes from the missing consent.
  p.usage.push_back({"2026-01-01", "tool.pen", 1});
  EXPECT_TRUE(send_ingest(server_->base(), p).has_value());
  send_daily_active(10);
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(Sender, FallbackAddressTakesOneMoreTryKeepingTheHost) {
  // The server fails the first try; the second goes to the fallback address by IP, still
  // naming the ingest host for TLS and in Host.
  const std::string port = server_->base().substr(server_->base().rfind(':') + 1);
  // Names the same server by host name, so that a Host of "localhost" in the second request cannot
  // come from the fallback address 127.0.0.1.
  const std::string base = "https://localhost:" + port;
  setenv("VANTRIX_TEST_INGEST_FALLBACK_ADDRESS", "127.0.0.1", 1);
  queue(0, 2);
  // Both answers are used up by one drain. A lone 503 would have left the two events queued.
  server_->plan({"503", "200"});
  drain_and_send(base);
  const auto reqs = server_->requests();
  ASSERT_EQ(reqs.size(), 2u);
  for (const auto& h : reqs[1]["headers"]) {
    if (h[0] == "Host") {
      EXPECT_EQ(h[1], "localhost:" + port);
    }
  }
  EXPECT_EQ(queued(), 0u);
}

TEST_F(Sender, EmptyPayloadMakesNoRequest) {
  // The app and time zone in the envelope do not count as something to send.
  EXPECT_FALSE(send_ingest(server_->base(), event_envelope()).has_value());
  drain_and_send(server_->base());
  EXPECT_TRUE(server_->requests().empty());
}

TEST(IngestQueue, FullQueueDropsTheOldest) {
  setenv("VANTRIX_TEST_INGEST_URL", "https://127.0.0.1:9", 1);
  set_consent(true);
  lock_state()->events.clear();
  // One more than the queue holds: e0 is dropped, and e1 to e500 remain.
  for (int i = 0; i < 501; ++i) record_event("e" + std::to_string(i), json::object());
  auto st = lock_state();
  ASSERT_EQ(st->events.size(), 500u);
  EXPECT_EQ(st->events.front().name, "e1");
  EXPECT_EQ(st->events.back().name, "e500");
  // A UUID is written with 36 characters, and the one at index 14 is its version, 4 for a random
  // one.
  EXPECT_EQ(st->events.front().id.size(), 36u);
  EXPECT_EQ(st->events.front().id[14], '4');
  // The queue is shared by the whole process and this test has no fixture, so it empties it
  // itself.
  st->events.clear();
}

TEST(IngestSignature, ChangesWithEveryByte) {
  const std::string base = sign("k", "100", "{}");
  EXPECT_EQ(base.size(), 64u);
  EXPECT_NE(base, sign("k", "101", "{}"));
  EXPECT_NE(base, sign("k", "100", "{ }"));
  EXPECT_EQ(base, sign("k", "10", "0{}"));  // the text signed is timestamp and body, no separator
}

}  // namespace
